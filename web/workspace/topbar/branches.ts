// The branch list of a working copy.
import { getGitBranches } from '../../services';
import type { BranchEntry } from '../../app/stores/selectionTypes';
import { TAG, type TopBarContext } from './context';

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
  } catch (err) {
    console.error(`${TAG} Failed to load branches:`, err);
  }
}
