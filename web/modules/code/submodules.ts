// Submodules of the project: the list, the changes inside each, lookups and remote actions.
import { computed } from 'vue';
import { gitApi, submodulesApi, type GitStatusEntry } from '../../services';
import { canonicalPath } from './paths';
import type { AnswerGuard } from './answerGuard';
import type { CodeState } from './state';
import type { ChangedFiles, GitFileStatus, SubmoduleActionResult, SubmoduleInfo } from './types';

const marked = (list: GitStatusEntry[] | undefined, staged: boolean): GitFileStatus[] =>
  (list ?? []).map((entry) => ({ ...entry, staged }));

/** The changes of one submodule: its staged list, and its unstaged then untracked lists. */
export function submoduleChangesOf(answer: {
  staged?: GitStatusEntry[];
  unstaged?: GitStatusEntry[];
  untracked?: GitStatusEntry[];
}): ChangedFiles {
  return {
    staged: marked(answer.staged, true),
    unstaged: [...marked(answer.unstaged, false), ...marked(answer.untracked, false)],
  };
}

export function createSubmodules(state: CodeState, begin: AnswerGuard) {
  const { submodules, submoduleChanges } = state;

  const submodulePaths = computed(() => new Set(submodules.value.map((s) => canonicalPath(s.path))));

  const submodulesWithChanges = computed(() =>
    submodules.value.filter(
      (s) => s.status === 'dirty' || s.status === 'ahead' || s.ahead > 0 || submoduleChanges.value.has(s.path),
    ),
  );

  function setChanges(path: string, changes: ChangedFiles | null): void {
    const next = new Map(submoduleChanges.value);
    if (changes && (changes.staged.length || changes.unstaged.length)) next.set(path, changes);
    else next.delete(path);
    submoduleChanges.value = next;
  }

  async function refreshSubmoduleStatus(projectId: string, path: string): Promise<void> {
    const turn = begin(`submodule-status:${path}`);
    try {
      const answer = await gitApi.getStatus(projectId, path);
      if (turn.accept()) setChanges(path, submoduleChangesOf(answer));
    } catch (err) {
      console.error(`[CodeStore] Failed to get submodule status for ${path}:`, err);
    }
  }

  /** Asks for the list at once; the function returned waits for it and shows it (see `askGitStatus`). */
  function askSubmodules(projectId: string): () => Promise<void> {
    const turn = begin('submodules');
    const answer = submodulesApi.list(projectId);
    answer.catch(() => {}); // met below, or never when the caller gave up
    return async () => {
      try {
        const { submodules: list } = await answer;
        if (!turn.accept()) return;
        submodules.value = list ?? [];
        await Promise.all(
          submodules.value.filter((s) => s.status === 'dirty').map((s) => refreshSubmoduleStatus(projectId, s.path)),
        );
      } catch (err) {
        console.error('[CodeStore] Failed to fetch submodules:', err);
        if (turn.accept()) submodules.value = [];
      }
    };
  }

  const fetchSubmodules = (projectId: string): Promise<void> => askSubmodules(projectId)();

  function getSubmoduleByPath(path: string): SubmoduleInfo | undefined {
    const canonical = canonicalPath(path);
    return submodules.value.find((s) => s.path === canonical || s.path === path);
  }

  const isSubmodule = (path: string) => getSubmoduleByPath(path) !== undefined;

  // An action that succeeded changes what the list shows.
  async function refreshedAfter<T extends { success?: boolean }>(projectId: string, answer: Promise<T>): Promise<T> {
    const result = await answer;
    if (result.success) await fetchSubmodules(projectId);
    return result;
  }

  const pullSubmodule = (projectId: string, submodulePath: string): Promise<SubmoduleActionResult> =>
    refreshedAfter(projectId, submodulesApi.pull(projectId, submodulePath));
  const pushSubmodule = (projectId: string, submodulePath: string): Promise<SubmoduleActionResult> =>
    refreshedAfter(projectId, submodulesApi.push(projectId, submodulePath));
  const fetchSubmoduleRemote = (projectId: string, submodulePath: string): Promise<SubmoduleActionResult> =>
    refreshedAfter(projectId, submodulesApi.fetch(projectId, submodulePath));
  const initSubmodules = (projectId: string): Promise<SubmoduleActionResult> =>
    refreshedAfter(projectId, submodulesApi.init(projectId));

  return {
    submodulePaths,
    submodulesWithChanges,
    refreshSubmoduleStatus,
    askSubmodules,
    fetchSubmodules,
    getSubmoduleByPath,
    isSubmodule,
    pullSubmodule,
    pushSubmodule,
    fetchSubmoduleRemote,
    initSubmodules,
  };
}
