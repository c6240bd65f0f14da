// Setting the store up for a project, tearing it down, and the per-repository state it saves and restores.
import { codeProjectKey, filesApi, getSettings, messageOf, SETTINGS_KEYS } from '../../services';
import { useGlobalStore } from '../../app/stores/global';
import { buildFileTree } from './fileTree';
import { readAfterWrites } from './settingsWrites';
import { DEFAULT_AUTO_SAVE_DELAY, DEFAULT_AUTO_SAVE_MODE, DEFAULT_SPLIT_TERMINAL_NAME, type CodeState } from './state';
import type { AnswerGuard, RequestTurn } from './answerGuard';
import type { AutoSaveMode, CodeRepoState, ContextTab, OpenFile } from './types';

const AUTO_SAVE_MODES: readonly string[] = ['off', 'afterDelay', 'onFocusChange', 'onWindowChange'];
const CONTEXT_TABS: readonly string[] = ['file', 'terminals', 'history'];

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const textList = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
const textOrNull = (value: unknown): string | null => (typeof value === 'string' ? value : null);
// A stored map of expanded folders; entries that are no flag are left out.
function flagMap(value: unknown): Record<string, boolean> {
  if (!isRecord(value)) return {};
  return Object.fromEntries(Object.entries(value).filter((pair): pair is [string, boolean] => typeof pair[1] === 'boolean'));
}

interface SessionDeps {
  files: {
    owner: { projectId(): string | null; epoch(): number };
    findFile(path: string): OpenFile | undefined;
    saveProjectKeys(projectId: string): void;
    clearFileTabs(nextProject: string | null): void;
    openFile(projectId: string, path: string, activate?: boolean): Promise<OpenFile>;
  };
  /** Ask at once; the function returned shows the answer (see the code store's git part). */
  askGitStatus(projectId: string): () => Promise<void>;
  askSubmodules(projectId: string): () => Promise<void>;
  startWatching(projectId: string): Promise<void>;
  stopWatching(): void;
  closeSplitTerminal(): void;
  attachSplitTerminal(tmuxSessionId: string, environmentId: string, name?: string): Promise<void>;
  chat: {
    /** Syncs and follows the project's chat history, once the project is the current one. */
    startChatHistory(projectId: string): void;
    disconnectChatHistoryWs(): void;
    emptyChatHistory(): void;
  };
}

export function createSession(state: CodeState, begin: AnswerGuard, deps: SessionDeps) {
  const { files } = deps;
  const { fileTree, openFiles, currentProjectId, isInitialized, isLoadingTree, error, expandedDirs } = state;

  // The init being run: a second init for the same project joins it; reset and a newer init end it.
  let running: { projectId: string; promise: Promise<void> } | null = null;
  let initTurn = 0;

  // The git view of the project left behind, its diff tabs included.
  function clearGitView(): void {
    state.diffTabs.value = [];
    state.activeDiffTabId.value = null;
    state.gitStatus.value = new Map();
    state.submodules.value = [];
    state.submoduleChanges.value = new Map();
    state.activeChangesRepo.value = null;
    state.commits.value = [];
    state.expandedCommits.value = new Set();
  }

  /** Makes the restored active file active: the saved one when it is open, else the first tab. */
  function selectRestored(saved: unknown): void {
    const match = typeof saved === 'string' ? files.findFile(saved) : undefined;
    state.activeFilePath.value = match?.path ?? openFiles.value[0]?.path ?? null;
  }

  // Reopens saved tabs one by one, skipping those that cannot be read; stops when the tabs are
  // emptied for another project meanwhile. True when all were tried.
  async function reopen(projectId: string, paths: string[], warn: (path: string) => void, stillWanted: () => boolean) {
    const epoch = files.owner.epoch();
    for (const path of paths) {
      if (!stillWanted() || files.owner.epoch() !== epoch) return false;
      try {
        await files.openFile(projectId, path, false);
      } catch {
        warn(path);
      }
    }
    return stillWanted() && files.owner.epoch() === epoch;
  }

  // The project's listing, hidden files included, as the tree asks for it.
  const requestTree = (projectId: string) => filesApi.getFileTree(projectId, '/', true);

  // The tree of the listing, unless a later listing was asked for or the project changed meanwhile.
  async function loadTree(turn: RequestTurn, listing: ReturnType<typeof requestTree>): Promise<boolean> {
    const { entries } = await listing;
    if (!turn.accept()) return false;
    fileTree.value = buildFileTree(entries ?? []);
    return true;
  }

  async function runInit(projectId: string, turn: number): Promise<void> {
    const stillWanted = () => turn === initTurn;
    const previous = currentProjectId.value;
    if (previous !== null && previous !== projectId) files.saveProjectKeys(previous);
    // Tabs already held for this project (restored by importRepoState) stay.
    if (files.owner.projectId() !== projectId) {
      files.clearFileTabs(projectId);
      expandedDirs.value = {};
    }
    if (previous !== projectId) clearGitView();
    fileTree.value = null;
    isInitialized.value = false;
    currentProjectId.value = projectId;
    isLoadingTree.value = true;
    error.value = null;
    // The settings, the listing, the git status and the submodules are asked for together, since none
    // of them changes another; each is used in its turn, as before, so only the waits for them are
    // shared. The settings go first: the service answers them at once, before it walks the tree. They
    // are read once this page's writes of them have landed (a project left a moment ago wrote its tabs).
    const settingKeys = [
      codeProjectKey(projectId, 'open-files'),
      codeProjectKey(projectId, 'active-file'),
      codeProjectKey(projectId, 'expanded-dirs'),
      SETTINGS_KEYS.CODE_SHOW_HIDDEN_FILES,
      SETTINGS_KEYS.CODE_AUTO_SAVE,
      SETTINGS_KEYS.CODE_AUTO_SAVE_DELAY,
    ];
    const settings = readAfterWrites(settingKeys, () => getSettings(settingKeys));
    const treeTurn = begin('tree');
    const listing = requestTree(projectId);
    listing.catch(() => {}); // a failure is met where the listing is used, or not at all
    const showStatus = deps.askGitStatus(projectId);
    const showSubmodules = deps.askSubmodules(projectId);
    try {
      const [openPaths, activeFile, expanded, showHidden, autoSave, autoSaveDelay] = await settings;
      if (!stillWanted()) return;
      expandedDirs.value = { ...expandedDirs.value, ...flagMap(expanded) };
      state.showHiddenFiles.value = showHidden !== false;
      state.autoSaveMode.value =
        typeof autoSave === 'string' && AUTO_SAVE_MODES.includes(autoSave) ? (autoSave as AutoSaveMode) : DEFAULT_AUTO_SAVE_MODE;
      state.autoSaveDelay.value =
        typeof autoSaveDelay === 'number' && autoSaveDelay > 0 ? autoSaveDelay : DEFAULT_AUTO_SAVE_DELAY;

      await loadTree(treeTurn, listing);
      if (!stillWanted()) return;
      await showStatus();
      if (!stillWanted()) return;
      await showSubmodules();
      if (!stillWanted()) return;
      void deps.startWatching(projectId);

      const paths = textList(openPaths);
      if (paths.length) {
        const warn = (path: string) => console.warn('[CodeStore] Could not restore file: ' + path);
        if (!(await reopen(projectId, paths, warn, stillWanted))) return;
        selectRestored(activeFile);
      }
      isInitialized.value = true;
    } catch (err) {
      if (!stillWanted()) return;
      error.value = messageOf(err, 'Failed to load file tree');
      console.error('[CodeStore] Init error:', err);
    } finally {
      if (stillWanted()) isLoadingTree.value = false;
    }
  }

  function init(projectId: string): Promise<void> {
    if (isInitialized.value && currentProjectId.value === projectId) return Promise.resolve();
    if (running?.projectId === projectId) return running.promise;
    const turn = ++initTurn;
    const promise = runInit(projectId, turn).finally(() => {
      if (running?.promise === promise) running = null;
    });
    running = { projectId, promise };
    return promise;
  }

  async function refreshTree(projectId: string): Promise<void> {
    const turn = begin('tree');
    isLoadingTree.value = true;
    error.value = null;
    // The status is asked for with the listing and shown after it, as in init.
    const showStatus = deps.askGitStatus(projectId);
    try {
      if (await loadTree(turn, requestTree(projectId))) await showStatus();
    } catch (err) {
      console.error('[CodeStore] Failed to refresh file tree:', err);
      if (turn.accept()) error.value = messageOf(err, 'Failed to refresh file tree');
    } finally {
      if (turn.latest()) isLoadingTree.value = false;
    }
  }

  function reset(): void {
    initTurn++;
    running = null;
    deps.stopWatching();
    deps.chat.disconnectChatHistoryWs();
    deps.chat.emptyChatHistory();
    fileTree.value = null;
    files.clearFileTabs(null);
    expandedDirs.value = {};
    clearGitView();
    isLoadingTree.value = false;
    error.value = null;
    isInitialized.value = false;
    currentProjectId.value = null;
  }

  function exportRepoState(): CodeRepoState {
    return {
      openFiles: openFiles.value.map((f) => f.path),
      activeFile: state.activeFilePath.value,
      expandedDirs: { ...expandedDirs.value },
      splitTerminalTmuxId: state.splitTerminalTmuxId.value,
      splitTerminalName: state.splitTerminalName.value,
      splitViewEnabled: state.splitViewEnabled.value,
      contextTab: state.contextTab.value,
      drawerTerminalIds: [...state.drawerTerminalIds.value],
      activeDrawerTerminalId: state.activeDrawerTerminalId.value,
    };
  }

  /**
   * Restores a repository's saved state, called after the state of the repository left was saved.
   * Tabs that init already reopened for the same project stay; the saved ones join them.
   */
  async function importRepoState(saved: Partial<CodeRepoState> | null, projectId: string): Promise<void> {
    const sameProject = files.owner.projectId() === projectId;
    if (!sameProject) files.clearFileTabs(projectId);
    state.terminalTabs.value = [];
    state.activeTerminalTabId.value = null;
    deps.closeSplitTerminal();

    const value = isRecord(saved) ? saved : null;
    const contextTab = value?.contextTab;
    state.contextTab.value =
      typeof contextTab === 'string' && CONTEXT_TABS.includes(contextTab) ? (contextTab as ContextTab) : 'terminals';
    state.drawerTerminalIds.value = textList(value?.drawerTerminalIds);
    state.activeDrawerTerminalId.value = textOrNull(value?.activeDrawerTerminalId);

    if (!value) {
      if (!sameProject) expandedDirs.value = {};
      return;
    }
    expandedDirs.value = sameProject ? { ...expandedDirs.value, ...flagMap(value.expandedDirs) } : flagMap(value.expandedDirs);

    const paths = textList(value.openFiles);
    if (paths.length) {
      const warn = (path: string) => console.warn('[CodeStore] Could not restore file:', path);
      if (await reopen(projectId, paths, warn, () => true)) {
        selectRestored(value.activeFile);
        console.log('[CodeStore] Imported repo state:', paths.length, 'files');
      }
    }

    const tmuxId = textOrNull(value.splitTerminalTmuxId);
    const environmentId = useGlobalStore().currentRepository?.environmentId;
    if (value.splitViewEnabled === true && tmuxId && environmentId) {
      const name = textOrNull(value.splitTerminalName) || DEFAULT_SPLIT_TERMINAL_NAME;
      await deps.attachSplitTerminal(tmuxId, environmentId, name);
      console.log('[CodeStore] Restored split terminal:', tmuxId, name);
    }

    deps.chat.startChatHistory(projectId);
  }

  return { init, reset, refreshTree, exportRepoState, importRepoState };
}
