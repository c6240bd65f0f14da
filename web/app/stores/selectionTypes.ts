// Entries of the selection lists that the top bar fills.

export interface OwnerEntry {
  id: string;
  login: string;
  name: string;
  avatarUrl?: string;
  type: string;
}

export interface ProjectEntry {
  id: string;
  name: string;
  [field: string]: unknown;
}

export interface RepositoryEntry {
  path: string;
  name: string;
  isGitRepo?: boolean;
  remoteUrl?: string | null;
  hasUnpushedChanges?: boolean;
  ownerId?: string;
  environmentId?: string;
  isShared?: boolean;
  isPrivate?: boolean;
  isFork?: boolean;
  isArchived?: boolean;
  isLocalPlugin?: boolean;
}

export interface BranchEntry {
  name: string;
  isRemote?: boolean;
  ahead?: number;
  behind?: number;
}

/** The panel state of one module. */
export interface ModuleUiState {
  leftPanelOpen: boolean;
  rightPanelOpen: boolean;
  rightPanelWidth: number;
  contextTab?: string;
}
