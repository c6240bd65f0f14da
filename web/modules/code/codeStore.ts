// The code module's one store: the project's tree, the tabs, the git view and what is saved of them.
import { defineStore } from 'pinia';
import { computed } from 'vue';
import { createAnswerGuard } from './answerGuard';
import { followBranchSwitches } from './branchSwitch';
import { createChatHistory } from './chatHistory';
import { createComments } from './comments';
import { createExplorerState } from './explorerState';
import { createFileChanges } from './fileChanges';
import { createFiles } from './files';
import { createGitChanges } from './gitChanges';
import { createHistory } from './history';
import { createSession } from './session';
import { createCodeState } from './state';
import { createSubmodules } from './submodules';
import { createTabs } from './tabs';
import { createUnsavedChanges } from './unsavedChanges';

export type * from './types';
export { canonicalPath } from './paths';
export { languageForFile } from './language';
export { buildFileTree } from './fileTree';
export { commitMessage, mergeStatus, type CommitResult } from './gitChanges';
export { diffTabId } from './tabs';
export type { DiffOfComment } from './comments';

export const useCodeModuleStore = defineStore('code-module', () => {
  const state = createCodeState();
  const begin = createAnswerGuard(state.currentProjectId);

  const submodules = createSubmodules(state, begin);
  const history = createHistory(state, begin);
  const git = createGitChanges(state, begin, submodules, (projectId) => history.fetchCommitHistory(projectId));
  const comments = createComments(state, begin);
  const files = createFiles(state, {
    refreshGitStatus: git.refreshGitStatus,
    refreshTree: (projectId) => session.refreshTree(projectId),
  });
  const unsaved = createUnsavedChanges(state, {
    tabsProject: files.owner.projectId,
    saveFile: files.saveFile,
    closeFile: files.closeFile,
  });
  const explorer = createExplorerState(state, files.persist);
  const tabs = createTabs(state);
  const { slice: chat, emptyChatHistory, startChatHistory } = createChatHistory(state);
  const changes = createFileChanges(state, {
    findFile: files.findFile,
    closeFile: files.closeFile,
    tabsEpoch: files.owner.epoch,
    refreshTree: (projectId) => session.refreshTree(projectId),
    refreshGitStatus: git.refreshGitStatus,
    fetchSubmodules: submodules.fetchSubmodules,
    submodulePaths: () => submodules.submodulePaths.value,
  });
  const session = createSession(state, begin, {
    files,
    askGitStatus: git.askGitStatus,
    askSubmodules: submodules.askSubmodules,
    startWatching: changes.startWatching,
    stopWatching: changes.stopWatching,
    closeSplitTerminal: tabs.closeSplitTerminal,
    attachSplitTerminal: tabs.attachSplitTerminal,
    chat: { ...chat, emptyChatHistory, startChatHistory },
  });

  followBranchSwitches(state, {
    refreshTree: session.refreshTree,
    fetchSubmodules: submodules.fetchSubmodules,
    fetchCommitHistory: (projectId) => history.fetchCommitHistory(projectId),
    reloadOpenFiles: changes.reloadOpenFiles,
  });

  const activeFile = computed(() =>
    state.activeFilePath.value === null ? null : (files.findFile(state.activeFilePath.value) ?? null),
  );
  const activeTerminalTab = computed(
    () => state.terminalTabs.value.find((t) => t.id === state.activeTerminalTabId.value) ?? null,
  );
  const activeDiffTab = computed(() => state.diffTabs.value.find((t) => t.id === state.activeDiffTabId.value) ?? null);
  const hasUnsavedChanges = computed(() => state.openFiles.value.some((f) => f.isModified));

  return {
    ...state,
    activeFile,
    activeTerminalTab,
    activeDiffTab,
    hasUnsavedChanges,
    changedFiles: git.changedFiles,
    activeChangedFiles: git.activeChangedFiles,
    submodulePaths: submodules.submodulePaths,
    submodulesWithChanges: submodules.submodulesWithChanges,

    init: session.init,
    reset: session.reset,
    refreshTree: session.refreshTree,
    exportRepoState: session.exportRepoState,
    importRepoState: session.importRepoState,

    openFile: files.openFile,
    closeFile: files.closeFile,
    setActiveFile: files.setActiveFile,
    updateFileContent: files.updateFileContent,
    saveFile: files.saveFile,
    saveAllFiles: files.saveAllFiles,
    moveFile: files.moveFile,
    copyFile: files.copyFile,
    deleteItem: files.deleteItem,
    createFile: files.createFile,
    createFolder: files.createFolder,
    importFile: files.importFile,
    settleUnsavedChanges: unsaved.settleUnsavedChanges,
    requestCloseFile: unsaved.requestCloseFile,
    lendViewerSave: unsaved.lendViewerSave,

    ...explorer,
    getFileGitStatus: git.getFileGitStatus,
    ...tabs,
    applyFileChanges: changes.applyFileChanges,

    refreshGitStatus: git.refreshGitStatus,
    refreshAllGitStatus: git.refreshAllGitStatus,
    stageFile: git.stageFile,
    unstageFile: git.unstageFile,
    stageAll: git.stageAll,
    unstageAll: git.unstageAll,
    createCommit: git.createCommit,
    ...history,
    ...comments,
    fetchSubmodules: submodules.fetchSubmodules,
    getSubmoduleByPath: submodules.getSubmoduleByPath,
    isSubmodule: submodules.isSubmodule,
    pullSubmodule: submodules.pullSubmodule,
    pushSubmodule: submodules.pushSubmodule,
    fetchSubmoduleRemote: submodules.fetchSubmoduleRemote,
    initSubmodules: submodules.initSubmodules,
    ...chat,
  };
});

export type CodeModuleStore = ReturnType<typeof useCodeModuleStore>;
