// The last commits with their files, and the diff being shown.
import { gitApi } from '../../services';
import type { AnswerGuard } from './answerGuard';
import type { CodeState } from './state';

export const HISTORY_LIMIT = 50;

export function createHistory(state: CodeState, begin: AnswerGuard) {
  const { commits, expandedCommits, isLoadingHistory, currentFileDiff, currentDiffCommit, isLoadingDiff } = state;

  // Only the newest commits are shown; no further page is asked for.
  async function fetchCommitHistory(projectId: string, limit = HISTORY_LIMIT): Promise<void> {
    const turn = begin('history');
    isLoadingHistory.value = true;
    try {
      const answer = await gitApi.getLog(projectId, limit);
      if (turn.accept()) commits.value = answer.commits ?? [];
    } catch (err) {
      console.error('[CodeStore] Failed to fetch commit history:', err);
      if (turn.accept()) commits.value = [];
    } finally {
      if (turn.latest()) isLoadingHistory.value = false;
    }
  }

  // A commit's files are fetched the first time it is expanded after a history fetch.
  async function toggleCommitExpanded(hash: string, projectId?: string): Promise<void> {
    const next = new Set(expandedCommits.value);
    if (next.has(hash)) {
      next.delete(hash);
    } else {
      next.add(hash);
      const commit = commits.value.find((c) => c.hash === hash);
      if (commit && !commit.files && projectId) {
        try {
          commit.files = (await gitApi.getCommitFiles(projectId, hash)).files ?? [];
        } catch (err) {
          console.error('[CodeStore] Failed to fetch commit files:', err);
        }
      }
    }
    expandedCommits.value = next;
  }

  async function loadDiff(commit: string | null, request: () => Promise<{ diff: string }>, failure: string): Promise<void> {
    const turn = begin('diff');
    isLoadingDiff.value = true;
    currentDiffCommit.value = commit;
    try {
      const answer = await request();
      if (turn.accept()) currentFileDiff.value = answer.diff;
    } catch (err) {
      console.error(failure, err);
      if (turn.accept()) currentFileDiff.value = null;
    } finally {
      if (turn.latest()) isLoadingDiff.value = false;
    }
  }

  /** The working-copy diff of a path, never the staged one; in the named submodule, else the active one. */
  function fetchFileDiff(projectId: string, path: string, submodulePath?: string): Promise<void> {
    const repo = submodulePath || state.activeChangesRepo.value || undefined;
    return loadDiff(null, () => gitApi.getDiff(projectId, path, repo), '[CodeStore] Failed to fetch diff:');
  }

  function fetchCommitFileDiff(projectId: string, hash: string, path: string): Promise<void> {
    return loadDiff(hash, () => gitApi.getCommitDiff(projectId, hash, path), '[CodeStore] Failed to fetch commit diff:');
  }

  function toggleChangesView(): void {
    state.showChangesView.value = !state.showChangesView.value;
    if (state.showChangesView.value) return;
    currentFileDiff.value = null;
    currentDiffCommit.value = null;
    state.fileComments.value = [];
    state.activeCommentInput.value = null;
  }

  return { fetchCommitHistory, toggleCommitExpanded, fetchFileDiff, fetchCommitFileDiff, toggleChangesView };
}
