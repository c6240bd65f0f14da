// What happens as the repository and branch menus open.
import { branchProjectId, loadBranches } from './branches';
import type { TopBarContext } from './context';
import { fetchBatchGitStatus } from './gitStatus';
import { fetchAllAccountRepositories, fetchOwnerRepositories } from './repositoryLists';

// The status refresh and the repository fetch start without waiting for the menu.
export async function onRepositoryMenuOpen(ctx: TopBarContext): Promise<void> {
  const owner = ctx.global.currentOwner;
  if (!owner) return;
  void fetchBatchGitStatus(ctx);
  if (ctx.global.isAllOwners) {
    await fetchAllAccountRepositories(ctx);
  } else {
    // Without a list for this owner the menu keeps what it shows.
    await fetchOwnerRepositories(ctx, owner.id);
  }
}

export async function onBranchMenuOpen(ctx: TopBarContext): Promise<void> {
  if (ctx.global.availableBranches.length > 0) return;
  const projectId = branchProjectId(ctx);
  if (projectId) await loadBranches(ctx, projectId);
}
