// Records of the code module, shared by its store and its views.
import type { CommentLineType } from '../../services/clients/comments';

export type { SubmoduleInfo, SubmoduleStatus } from '../../services/clients/submodules';
export type { CommentLineType, CommentTargetType } from '../../services/clients/comments';

export type FileTreeNodeType = 'directory' | 'file';

/** One explorer node. Paths are "." for the root and "./"-prefixed below it. */
export interface FileTreeNode {
  name: string;
  path: string;
  type: FileTreeNodeType;
  /** Directories only; directories before files, then names in locale order. */
  children?: FileTreeNode[];
}

/** One file tab. `path` is the tab's identity, compared in canonical form. */
export interface OpenFile {
  path: string;
  name: string;
  content: string;
  /** The text last loaded from or written to the service. */
  originalContent: string;
  language: string;
  isModified: boolean;
}

/** A terminal shown in the tab strip; its id is the terminal session's id. */
export interface TerminalTab {
  id: string;
  sessionId: string;
  tmuxSessionId: string;
  name: string;
  type: 'terminal';
  filePath?: string;
  command?: string;
}

export interface TerminalTabFields {
  sessionId: string;
  tmuxSessionId: string;
  name: string;
  filePath?: string;
  command?: string;
}

/** A diff shown in the tab strip: id "diff:<path>:<commit hash>", or "diff:<path>:working". */
export interface DiffTab {
  id: string;
  path: string;
  name: string;
  type: 'diff';
  diff: string;
  commitHash?: string;
}

export interface DiffTabFields {
  path: string;
  diff: string;
  commitHash?: string;
}

/** A changed path as the status answer lists it, marked staged or not. */
export interface GitFileStatus {
  path: string;
  status: string;
  staged: boolean;
  [field: string]: unknown;
}

export interface ChangedFiles {
  staged: GitFileStatus[];
  unstaged: GitFileStatus[];
}

export interface CommitFile {
  path: string;
  status: string;
}

export interface CommitInfo {
  hash: string;
  shortHash: string;
  /** The first line is the subject. */
  message: string;
  author: string;
  date: string;
  /** Present once fetched. */
  files?: CommitFile[];
}

/** A review comment on a commit or on a diff line; replies go one level deep. */
export interface CodeComment {
  id: string;
  author: string;
  body: string;
  createdAt: string;
  updatedAt?: string;
  parentId?: string;
  path?: string;
  commit?: string;
  lineNumber?: number;
  lineType?: CommentLineType;
  contextLines?: string[];
  [field: string]: unknown;
}

export interface CommentInput {
  lineNumber: number;
  lineType: CommentLineType;
}

export type AutoSaveMode = 'off' | 'afterDelay' | 'onFocusChange' | 'onWindowChange';
export type ContextTab = 'file' | 'terminals' | 'history';
export type NavTab = 'explorer' | 'changes' | 'history';

/** The explorer item being dragged. */
export interface DragItem {
  path: string;
  name: string;
  type: FileTreeNodeType;
}

/** The code module's saved state for one repository. */
export interface CodeRepoState {
  openFiles: string[];
  activeFile: string | null;
  expandedDirs: Record<string, boolean>;
  splitTerminalTmuxId: string | null;
  splitTerminalName: string;
  splitViewEnabled: boolean;
  contextTab: ContextTab;
  drawerTerminalIds: string[];
  activeDrawerTerminalId: string | null;
}

/** Answer of a submodule action or of the submodule initialisation. */
export type { SubmoduleActionResult } from '../../services/clients/submodules';
