// What happens as the repository and branch menus open.
import { LOCAL_PATH_PREFIX } from '../repositoryEntries';
import { loadBranches } from './branches';
import type { TopBarContext } from './context';
import { fetchBatchGitStatus } from './gitStatus';
import { fetchAccountRepositories, fetchAllAccountRepositories, syncReposToGlobalStore } from './repositoryLists';

// The status refresh and the repository fetch start without waiting for the menu.
export async function onRepositoryMenuOpen(ctx: TopBarContext): Promise<void> {
  const owner = ctx.global.currentOwner;
  if (!owner) return;
  void fetchBatchGitStatus(ctx);
  if (ctx.global.isAllOwners) {
    await fetchAllAccountRepositories(ctx);
  } else {
    // Without a list for this owner the menu keeps what it shows.
    if (await fetchAccountRepositories(ctx, owner.id)) syncReposToGlobalStore(ctx);
  }
}

// The working copy whose branches the menu lists: the repository's environment, else the imported
// folder it is.
export function branchProjectId(ctx: TopBarContext): string | null {
  const repository = ctx.global.currentRepository;
  if (!repository) return null;
  const environments = ctx.environments.environments;
  const environment =
    environments.find((e) => e.id === repository.environmentId) ??
    environments.find((e) => e.repoFullName === repository.path);
  if (environment) return environment.id;
  const isFolder = repository.path.startsWith(LOCAL_PATH_PREFIX) && !repository.isLocalPlugin;
  return isFolder && repository.environmentId ? repository.environmentId : null;
}

export async function onBranchMenuOpen(ctx: TopBarContext): Promise<void> {
  if (ctx.global.availableBranches.length > 0) return;
  const projectId = branchProjectId(ctx);
  if (projectId) await loadBranches(ctx, projectId);
}
