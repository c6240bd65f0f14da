// The branch list of a working copy, and moving the working copy to another branch.
import { announceWorkingCopyChange, getGitBranches, gitSwitchBranch, messageOf, onWorkingCopyChange } from '../../services';
import type { BranchEntry } from '../../app/stores/selectionTypes';
import { LOCAL_PATH_PREFIX } from '../repositoryEntries';
import { notifyFailure } from '../notify';
import { TAG, type TopBarContext } from './context';

// The working copy whose branches the menu lists: the repository's environment, else the imported
// folder it is.
export function branchProjectId(ctx: TopBarContext): string | null {
  const repository = ctx.global.currentRepository;
  if (!repository) return null;
  const environments = ctx.environments.environments;
  const environment =
    environments.find((e) => e.id === repository.environmentId) ?? environments.find((e) => e.repoFullName === repository.path);
  if (environment) return environment.id;
  const isFolder = repository.path.startsWith(LOCAL_PATH_PREFIX) && !repository.isLocalPlugin;
  return isFolder && repository.environmentId ? repository.environmentId : null;
}

// The current branch is always the one the working copy is on; none while its HEAD is detached.
export async function loadBranches(ctx: TopBarContext, projectId: string): Promise<void> {
  try {
    const answer = await getGitBranches(projectId);
    const ahead = answer.ahead ?? 0;
    const behind = answer.behind ?? 0;
    const local: BranchEntry[] = (answer.local ?? []).map((name) =>
      name === answer.current ? { name, isRemote: false, ahead, behind } : { name, isRemote: false, ahead: 0, behind: 0 },
    );
    const remote: BranchEntry[] = (answer.remote ?? []).map((name) => ({ name, isRemote: true, ahead: 0, behind: 0 }));
    ctx.global.availableBranches = [...local, ...remote];
    if (answer.current) ctx.global.currentBranch = { name: answer.current, isRemote: false, ahead, behind };
    else ctx.global.setBranch(null);
  } catch (err) {
    console.error(`${TAG} Failed to load branches:`, err);
  }
}

/**
 * Switches the working copy to a local branch, or to the local branch tracking a remote one. A switch
 * that git refuses (local changes it would overwrite) is shown with git's own text. Either way the
 * branches are read again, so the label names the branch the working copy is on.
 */
export async function switchBranch(ctx: TopBarContext, branch: BranchEntry): Promise<void> {
  const projectId = branchProjectId(ctx);
  if (!projectId || ctx.state.switchingBranch) return;
  if (!branch.isRemote && branch.name === ctx.global.currentBranch?.name) return;
  ctx.state.switchingBranch = true;
  try {
    const answer = await gitSwitchBranch(projectId, branch.name, branch.isRemote === true);
    if (answer.success) {
      announceWorkingCopyChange(projectId, 'switch');
    } else {
      const text = answer.error || answer.stderr || 'Failed to switch branch';
      console.error(`${TAG} Branch switch refused:`, text);
      notifyFailure(text);
    }
  } catch (err) {
    console.error(`${TAG} Failed to switch branch:`, err);
    notifyFailure(messageOf(err, 'Failed to switch branch'));
  } finally {
    await loadBranches(ctx, projectId);
    ctx.state.switchingBranch = false;
  }
}

// After a commit the branch is ahead of its upstream: the sync button offers the push at once.
export function followCommits(ctx: TopBarContext): () => void {
  return onWorkingCopyChange((projectId, change) => {
    if (change === 'commit' && projectId === branchProjectId(ctx)) void loadBranches(ctx, projectId);
  });
}
