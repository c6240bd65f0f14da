// The sync button: pull when behind, else push when ahead, else fetch.
import { gitFetch, gitPull, gitPullAutostash, gitPush, messageOf, type GitSyncResult } from '../../services';
import type { BranchEntry } from '../../app/stores/selectionTypes';
import { notifyFailure } from '../notify';
import { loadBranches } from './branches';
import { TAG, type TopBarContext } from './context';

export type SyncAction = 'pull' | 'push' | 'fetch';

// From the counts of the branch as last loaded, not from a fresh status.
export function chooseSyncAction(branch: BranchEntry | null | undefined): SyncAction {
  if ((branch?.behind ?? 0) > 0) return 'pull';
  if ((branch?.ahead ?? 0) > 0) return 'push';
  return 'fetch';
}

export function syncLabel(branch: BranchEntry | null | undefined): string {
  switch (chooseSyncAction(branch)) {
    case 'pull':
      return `Pull (${branch!.behind})`;
    case 'push':
      return `Push (${branch!.ahead})`;
    default:
      return 'Fetch Origin';
  }
}

// A pull refused for one of these reasons is tried once more with autostash.
export const AUTOSTASH_TRIGGERS = ['local changes', 'uncommitted', 'overwritten'] as const;

export function needsAutostash(answer: GitSyncResult): boolean {
  const texts = [answer.error, answer.stderr].filter((t): t is string => typeof t === 'string');
  return texts.some((text) => AUTOSTASH_TRIGGERS.some((trigger) => text.includes(trigger)));
}

export const answerFailureText = (answer: GitSyncResult, fallback: string) => answer.error || answer.stderr || fallback;

function reportRefusal(answer: GitSyncResult, fallback: string): void {
  const text = answerFailureText(answer, fallback);
  console.error(`${TAG} ${fallback}:`, text);
  notifyFailure(text);
}

async function pull(projectId: string): Promise<void> {
  let answer = await gitPull(projectId);
  if (answer.success) return;
  if (needsAutostash(answer)) answer = await gitPullAutostash(projectId);
  if (!answer.success) reportRefusal(answer, 'Pull failed');
}

async function push(projectId: string): Promise<void> {
  const answer = await gitPush(projectId);
  if (!answer.success) reportRefusal(answer, 'Push failed');
}

export async function syncWithRemote(ctx: TopBarContext): Promise<void> {
  const projectId = ctx.global.currentRepository?.environmentId;
  if (!projectId) {
    console.warn(`${TAG} No environment to sync`);
    return;
  }
  const action = chooseSyncAction(ctx.global.currentBranch);
  ctx.state.syncing = true;
  try {
    if (action === 'pull') await pull(projectId);
    else if (action === 'push') await push(projectId);
    else await gitFetch(projectId);
    await loadBranches(ctx, projectId);
  } catch (err) {
    console.error(`${TAG} Sync failed:`, err);
    notifyFailure(messageOf(err, 'Sync failed'));
  } finally {
    ctx.state.syncing = false;
  }
}
