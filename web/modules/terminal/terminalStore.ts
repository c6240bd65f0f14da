import { defineStore } from 'pinia';
import { ref } from 'vue';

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

// Up to `length` random base-36 characters.
const randomLetters = (length: number) => Math.random().toString(36).substring(2, 2 + length);

// "Terminal" without a repository name, else its last "/"-part; numbered after the highest in use.
function sessionName(existing: TerminalSession[], repoName?: string): string {
  const base = repoName ? repoName.slice(repoName.lastIndexOf('/') + 1) : 'Terminal';
  const numbers = existing
    .map((s) => (s.name.startsWith(`${base} `) ? s.name.slice(base.length + 1) : ''))
    .filter((rest) => /^\d+$/.test(rest))
    .map(Number)
    .filter((n) => n > 0);
  return `${base} ${numbers.length ? Math.max(...numbers) + 1 : 1}`;
}

// Stand-in for the terminal store: its sessions, and the per-repository record it is handed.
export const useTerminalStore = defineStore('terminal', () => {
  const sessions = ref<TerminalSession[]>([]);
  const activeSessionId = ref<string | null>(null);
  const environmentId = ref<string | undefined>(undefined);
  const repoState = ref<unknown>(null);

  function createSession(options: CreateSessionOptions = {}): TerminalSession {
    const now = Date.now();
    const tmuxSessionId =
      options.tmuxSessionId ?? (options.environmentId ? `sess-${now}-${randomLetters(9)}${randomLetters(4)}` : undefined);
    const session: TerminalSession = {
      id: `term-${now}-${randomLetters(9)}`,
      name: options.name || sessionName(sessions.value, options.repoName),
      repoName: options.repoName,
      type: options.environmentId ? 'container' : 'local',
      environmentId: options.environmentId,
      cwd: options.cwd,
      state: 'disconnected',
      createdAt: now,
      lastUsed: now,
      tmuxSessionId,
      initialCommand: options.initialCommand,
    };
    sessions.value.push(session);
    activeSessionId.value = session.id;
    console.log('[Terminal] Created session:', session.id);
    return sessions.value[sessions.value.length - 1]!;
  }

  function exportRepoState(): unknown {
    return repoState.value;
  }

  function importRepoState(state: unknown, newEnvironmentId?: string): void {
    repoState.value = state;
    environmentId.value = newEnvironmentId;
  }

  return { sessions, activeSessionId, environmentId, repoState, createSession, exportRepoState, importRepoState };
});
