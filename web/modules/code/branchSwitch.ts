// Another branch put in the working copy of the open project: the tree, the git view and the open
// tabs without unsaved edits are read again, and the history when it is on display.
import { onWorkingCopyChange } from '../../services';
import type { CodeState } from './state';

interface BranchSwitchDeps {
  refreshTree(projectId: string): Promise<void>;
  fetchSubmodules(projectId: string): Promise<void>;
  fetchCommitHistory(projectId: string): Promise<void>;
  reloadOpenFiles(projectId: string): Promise<void>;
}

export function followBranchSwitches(state: CodeState, deps: BranchSwitchDeps): () => void {
  return onWorkingCopyChange((projectId, change) => {
    if (change !== 'switch' || projectId !== state.currentProjectId.value) return;
    // Refreshing the tree reads the status too.
    void deps.refreshTree(projectId).then(() => deps.fetchSubmodules(projectId));
    void deps.reloadOpenFiles(projectId);
    if (state.navTab.value === 'history' || state.commits.value.length > 0) void deps.fetchCommitHistory(projectId);
  });
}
