// The terminal sessions the tab strip's menu offers: how each is drawn, and which are not shown yet.
import type { TerminalSession } from '../../terminal/terminalStore';
import type { TerminalTab } from '../types';

export function isClaudeSession(session: Pick<TerminalSession, 'name' | 'currentCommand'>): boolean {
  return [session.name, session.currentCommand].some((text) => text?.toLowerCase().includes('claude'));
}

export function sessionIcon(session: Pick<TerminalSession, 'name' | 'currentCommand'>): { icon: string; color: string } {
  return isClaudeSession(session) ? { icon: 'smart_toy', color: 'purple' } : { icon: 'terminal', color: 'green' };
}

/** Sessions that have no terminal tab, most recently used first. */
export function sessionsWithoutTab(sessions: readonly TerminalSession[], tabs: readonly TerminalTab[]): TerminalSession[] {
  const shown = new Set(tabs.map((t) => t.sessionId));
  return sessions.filter((s) => !shown.has(s.id)).sort((a, b) => b.lastUsed - a.lastUsed);
}
