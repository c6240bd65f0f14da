// The state of the code store, with its initial values.
import { ref } from 'vue';
import type {
  AutoSaveMode,
  ChangedFiles,
  CodeComment,
  CommentInput,
  CommitInfo,
  ContextTab,
  DiffTab,
  DragItem,
  FileTreeNode,
  GitFileStatus,
  NavTab,
  OpenFile,
  SubmoduleInfo,
  TerminalTab,
} from './types';

export const DEFAULT_AUTO_SAVE_MODE: AutoSaveMode = 'afterDelay';
export const DEFAULT_AUTO_SAVE_DELAY = 1000;
export const DEFAULT_SPLIT_TERMINAL_NAME = 'Terminal';

export function createFileState() {
  return {
    fileTree: ref<FileTreeNode | null>(null),
    openFiles: ref<OpenFile[]>([]),
    terminalTabs: ref<TerminalTab[]>([]),
    diffTabs: ref<DiffTab[]>([]),
    activeFilePath: ref<string | null>(null),
    activeTerminalTabId: ref<string | null>(null),
    activeDiffTabId: ref<string | null>(null),
    expandedDirs: ref<Record<string, boolean>>({}),
    currentProjectId: ref<string | null>(null),
    isInitialized: ref(false),
    isLoadingTree: ref(false),
    error: ref<string | null>(null),
    showHiddenFiles: ref(true),
    autoSaveMode: ref<AutoSaveMode>(DEFAULT_AUTO_SAVE_MODE),
    autoSaveDelay: ref(DEFAULT_AUTO_SAVE_DELAY),
    isWatching: ref(false),
    /** Canonical path → time in ms its last save started. */
    recentSaves: ref(new Map<string, number>()),
    splitViewEnabled: ref(false),
    splitTerminalSessionId: ref<string | null>(null),
    splitTerminalTmuxId: ref<string | null>(null),
    splitTerminalName: ref(DEFAULT_SPLIT_TERMINAL_NAME),
    contextTab: ref<ContextTab>('terminals'),
    drawerTerminalIds: ref<string[]>([]),
    activeDrawerTerminalId: ref<string | null>(null),
    selectedPath: ref<string | null>(null),
    draggingItem: ref<DragItem | null>(null),
    dropTargetPath: ref<string | null>(null),
    navTab: ref<NavTab>('explorer'),
  };
}

export function createGitState() {
  return {
    /** Canonical path → status of the parent repository, in the order the answer listed them. */
    gitStatus: ref(new Map<string, GitFileStatus>()),
    submodules: ref<SubmoduleInfo[]>([]),
    /** Submodule path → its changes; only submodules with changes have an entry. */
    submoduleChanges: ref(new Map<string, ChangedFiles>()),
    /** null: the changes view works on the parent repository; else on the submodule at this path. */
    activeChangesRepo: ref<string | null>(null),
    commitSummary: ref(''),
    commitDescription: ref(''),
    selectedChangedFile: ref<string | null>(null),
    isStaging: ref(false),
    isCommitting: ref(false),
    commits: ref<CommitInfo[]>([]),
    expandedCommits: ref(new Set<string>()),
    isLoadingHistory: ref(false),
    showChangesView: ref(false),
    currentFileDiff: ref<string | null>(null),
    currentDiffCommit: ref<string | null>(null),
    isLoadingDiff: ref(false),
    fileComments: ref<CodeComment[]>([]),
    commitComments: ref<CodeComment[]>([]),
    isLoadingComments: ref(false),
    activeCommentInput: ref<CommentInput | null>(null),
    editingCommentId: ref<string | null>(null),
  };
}

export type FileState = ReturnType<typeof createFileState>;
export type GitState = ReturnType<typeof createGitState>;
export type CodeState = FileState & GitState;

export function createCodeState(): CodeState {
  return { ...createFileState(), ...createGitState() };
}
