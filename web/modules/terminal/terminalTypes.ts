// Records of the terminal module: sessions, settings and what the service reports.

export type TerminalSessionState = 'connecting' | 'connected' | 'disconnected' | 'error';

export interface TerminalSession {
  id: string;
  name: string;
  repoName?: string;
  type: 'container' | 'local';
  environmentId?: string;
  cwd?: string;
  state: TerminalSessionState;
  error?: string;
  createdAt: number;
  lastUsed: number;
  tmuxSessionId?: string;
  initialCommand?: string;
  wsClientCount?: number;
  hasRunningProcess?: boolean;
  currentCommand?: string;
}

export interface CreateSessionOptions {
  environmentId?: string;
  tmuxSessionId?: string;
  name?: string;
  repoName?: string;
  cwd?: string;
  initialCommand?: string;
}

export interface TerminalConfig {
  theme: string;
  fontSize: number;
  fontFamily: string;
  lineHeight: number;
  cursorStyle: 'block' | 'underline' | 'bar';
  cursorBlink: boolean;
  scrollback: number;
  bellSound: boolean;
  copyOnSelect: boolean;
  rightClickPaste: boolean;
  preferredEditor: string;
  overlayBorderEnabled: boolean;
  overlayBorderColor: string;
  overlayBorderWidth: number;
}

export const DEFAULT_TERMINAL_SETTINGS: Readonly<TerminalConfig> = Object.freeze({
  theme: 'dark',
  fontSize: 14,
  fontFamily: 'Menlo, Monaco, "Courier New", monospace',
  lineHeight: 1.2,
  cursorStyle: 'block',
  cursorBlink: true,
  scrollback: 5000,
  bellSound: false,
  copyOnSelect: false,
  rightClickPaste: true,
  preferredEditor: 'none',
  overlayBorderEnabled: true,
  overlayBorderColor: '#f59e0b',
  overlayBorderWidth: 2,
});

export const TERMINAL_SETTINGS_KEYS = {
  SETTINGS: 'terminal-settings',
  ENABLED_TOOLS: 'terminal-enabled-tools',
} as const;

export const MAX_TILED_TERMINALS = 4;
export const MAX_STACKED_TERMINALS = 6;

export type LayoutMode = 'stacked' | 'tiled';
export type SplitDirection = 'horizontal' | 'vertical';
export type MainTerminalSide = 'left' | 'right';
export type SearchDirection = 'next' | 'prev';

/** The per-repository record the global store keeps for this module. */
export interface TerminalRepoState {
  tabs: never[];
  layoutMode: LayoutMode;
  splitDirection: SplitDirection;
  mainTerminalSide: MainTerminalSide;
}

/** One tmux session of the local workspace service. */
export interface TmuxSessionInfo {
  id: string;
  name: string;
  projectId?: string;
  cwd?: string;
  clientCount: number;
  created?: number;
  status?: {
    isRunning: boolean;
    processName: string;
    lastActivity: number;
  };
}

export interface TokenResponse {
  token: string;
  expiresIn: number;
}

/** A folder or socket of the user's machine that a credential tool needs. */
export interface ToolMount {
  hostPath: string;
  containerPath: string;
  readOnly: boolean;
}

export interface ToolDetectionRequest {
  tools: { id: string; mounts: ToolMount[] }[];
}
