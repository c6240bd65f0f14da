// The git status of the project, staging and commits.
import { computed } from 'vue';
import { announceWorkingCopyChange, gitApi, type GitStatusEntry } from '../../services';
import { canonicalPath } from './paths';
import type { AnswerGuard } from './answerGuard';
import type { CodeState } from './state';
import type { ChangedFiles, GitFileStatus } from './types';
import type { createSubmodules } from './submodules';

export interface StatusAnswer {
  staged?: GitStatusEntry[];
  unstaged?: GitStatusEntry[];
  untracked?: GitStatusEntry[];
}

export interface CommitResult {
  success: boolean;
  error?: string;
  stderr?: string;
  hash?: string;
}

/**
 * Status entries by canonical path: staged ones first, then unstaged and untracked ones. A later entry
 * for a path replaces the earlier and keeps its place, so a path staged and changed again is unstaged.
 */
export function mergeStatus(answer: StatusAnswer): Map<string, GitFileStatus> {
  const merged = new Map<string, GitFileStatus>();
  const enter = (list: GitStatusEntry[] | undefined, staged: boolean) => {
    for (const entry of list ?? []) merged.set(canonicalPath(entry.path), { ...entry, staged });
  };
  enter(answer.staged, true);
  enter(answer.unstaged, false);
  enter(answer.untracked, false);
  return merged;
}

/** The summary, and after an empty line the description when it is not blank; both trimmed. */
export function commitMessage(summary: string, description = ''): string {
  const subject = summary.trim();
  const body = description.trim();
  return body ? `${subject}\n\n${body}` : subject;
}

const NO_CHANGES: ChangedFiles = Object.freeze({ staged: [], unstaged: [] }) as ChangedFiles;

export function createGitChanges(
  state: CodeState,
  begin: AnswerGuard,
  submodules: ReturnType<typeof createSubmodules>,
  fetchCommitHistory: (projectId: string) => Promise<void>,
) {
  const { gitStatus, submoduleChanges, activeChangesRepo, isStaging, isCommitting } = state;

  const changedFiles = computed<ChangedFiles>(() => {
    const staged: GitFileStatus[] = [];
    const unstaged: GitFileStatus[] = [];
    for (const [path, entry] of gitStatus.value) {
      if (submodules.submodulePaths.value.has(path)) continue;
      (entry.staged ? staged : unstaged).push(entry);
    }
    return { staged, unstaged };
  });

  const activeChangedFiles = computed<ChangedFiles>(() => {
    const repo = activeChangesRepo.value;
    if (repo === null) return changedFiles.value;
    return submoduleChanges.value.get(repo) ?? NO_CHANGES;
  });

  /**
   * Asks for the status at once; the function returned waits for the answer and shows it, so that a
   * caller can have it on its way while it waits for something else first. A failed request leaves the
   * status as it was, without a word.
   */
  function askGitStatus(projectId: string): () => Promise<void> {
    const turn = begin('status');
    const answer = gitApi.getStatus(projectId);
    answer.catch(() => {}); // met below, or never when the caller gave up
    return async () => {
      try {
        const status = await answer;
        if (turn.accept()) gitStatus.value = mergeStatus(status);
      } catch {
        // the last status stays
      }
    };
  }

  const refreshGitStatus = (projectId: string): Promise<void> => askGitStatus(projectId)();

  async function refreshAllGitStatus(projectId: string): Promise<void> {
    await refreshGitStatus(projectId);
    await submodules.fetchSubmodules(projectId);
    const dirty = new Set(state.submodules.value.filter((s) => s.status === 'dirty').map((s) => s.path));
    const kept = new Map([...submoduleChanges.value].filter(([path]) => dirty.has(path)));
    if (kept.size !== submoduleChanges.value.size) submoduleChanges.value = kept;
    if (activeChangesRepo.value !== null && !kept.has(activeChangesRepo.value)) activeChangesRepo.value = null;
  }

  // Stages or unstages in the repository the changes view works on, then refreshes that repository.
  async function sendStaging(projectId: string, stage: boolean, files: string[]): Promise<void> {
    const repo = activeChangesRepo.value;
    isStaging.value = true;
    try {
      await (stage ? gitApi.stage : gitApi.unstage)(projectId, files, repo ?? undefined);
      if (repo !== null) await submodules.refreshSubmoduleStatus(projectId, repo);
      else await refreshGitStatus(projectId);
    } finally {
      isStaging.value = false;
    }
  }

  const stageFile = (projectId: string, path: string) => sendStaging(projectId, true, [path]);
  const unstageFile = (projectId: string, path: string) => sendStaging(projectId, false, [path]);

  async function stageAll(projectId: string): Promise<void> {
    const paths = activeChangedFiles.value.unstaged.map((f) => f.path);
    if (paths.length) await sendStaging(projectId, true, paths);
  }

  async function unstageAll(projectId: string): Promise<void> {
    const paths = activeChangedFiles.value.staged.map((f) => f.path);
    if (paths.length) await sendStaging(projectId, false, paths);
  }

  /** The service's answer, also when it says `success` false; nothing for a blank summary. */
  async function createCommit(projectId: string, summary: string, description = ''): Promise<CommitResult | undefined> {
    if (summary.trim() === '') return undefined;
    const repo = activeChangesRepo.value;
    isCommitting.value = true;
    try {
      const answer = (await gitApi.commit(projectId, commitMessage(summary, description), repo ?? undefined)) as CommitResult;
      if (answer.success) {
        state.commitSummary.value = '';
        state.commitDescription.value = '';
        state.selectedChangedFile.value = null;
        if (repo !== null) {
          await submodules.refreshSubmoduleStatus(projectId, repo);
          await refreshGitStatus(projectId);
          await submodules.fetchSubmodules(projectId);
          activeChangesRepo.value = null;
        } else {
          // The branch is now ahead of its upstream.
          announceWorkingCopyChange(projectId, 'commit');
          await refreshGitStatus(projectId);
        }
        if (state.navTab.value === 'history') await fetchCommitHistory(projectId);
      }
      return answer;
    } finally {
      isCommitting.value = false;
    }
  }

  function getFileGitStatus(path: string): GitFileStatus | undefined {
    return gitStatus.value.get(canonicalPath(path));
  }

  return {
    changedFiles,
    activeChangedFiles,
    askGitStatus,
    refreshGitStatus,
    refreshAllGitStatus,
    stageFile,
    unstageFile,
    stageAll,
    unstageAll,
    createCommit,
    getFileGitStatus,
  };
}
