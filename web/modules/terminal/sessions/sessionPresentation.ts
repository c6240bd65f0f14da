// How a terminal session is shown in lists, headers and the info tab.
import type { TerminalSession, TerminalSessionState } from '../terminalTypes';

const STATE_LOOK: Record<string, { icon: string; color: string }> = {
  connected: { icon: 'terminal', color: 'positive' },
  connecting: { icon: 'sync', color: 'info' },
  error: { icon: 'error_outline', color: 'negative' },
};

/** What a Claude session types when it starts, and what names one. */
export const CLAUDE_COMMAND = 'claude';

export interface SessionLook {
  icon: string;
  color: string;
}

export const CLAUDE_LOOK: SessionLook = { icon: 'smart_toy', color: 'purple' };

/** A session named after Claude, or running it, in any letter case. */
export function isClaudeSession(session: Pick<TerminalSession, 'name' | 'currentCommand'>): boolean {
  return [session.name, session.currentCommand ?? ''].some((text) => text.toLowerCase().includes(CLAUDE_COMMAND));
}

export function stateIcon(state: TerminalSessionState): string {
  return STATE_LOOK[state]?.icon ?? 'power_off';
}

export function stateColor(state: TerminalSessionState): string {
  return STATE_LOOK[state]?.color ?? 'grey';
}

/** The line under a session's name. */
export function sessionCaption(session: TerminalSession): string {
  if (session.state === 'error') return session.error || 'Error';
  if (session.currentCommand) return `Running: ${session.currentCommand}`;
  if (session.cwd) {
    const parts = session.cwd.split('/');
    return parts.length > 2 ? `.../${parts.slice(-2).join('/')}` : session.cwd;
  }
  return session.type === 'container' ? 'Container' : 'Local';
}

export function clientsTooltip(count: number): string {
  return `${count} client${count > 1 ? 's' : ''} connected`;
}

export function runningTooltip(session: TerminalSession): string {
  return `Running: ${session.currentCommand || 'process'}`;
}

/** Newest `lastUsed` first. */
export function byLastUsed(sessions: readonly TerminalSession[]): TerminalSession[] {
  return [...sessions].sort((a, b) => b.lastUsed - a.lastUsed);
}

/** Up to 12 characters whole; longer as the first 6, "..." and the last 4. */
export function shortenId(id: string): string {
  return id.length <= 12 ? id : `${id.slice(0, 6)}...${id.slice(-4)}`;
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export function relativeTime(at: number, now = Date.now()): string {
  const ago = now - at;
  if (ago < MINUTE) return 'Just now';
  if (ago < HOUR) {
    const n = Math.floor(ago / MINUTE);
    return `${n} min${n > 1 ? 's' : ''} ago`;
  }
  if (ago < DAY) {
    const n = Math.floor(ago / HOUR);
    return `${n} hour${n > 1 ? 's' : ''} ago`;
  }
  return new Date(at).toLocaleDateString();
}
