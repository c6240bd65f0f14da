// The terminal sessions the tab strip's menu offers: how each is drawn, and which are not shown yet.
import type { TerminalSession } from '../../terminal/terminalStore';
import { byLastUsed, CLAUDE_LOOK, isClaudeSession, type SessionLook } from '../../terminal/sessions/sessionPresentation';
import type { TerminalTab } from '../types';

export function sessionIcon(session: Pick<TerminalSession, 'name' | 'currentCommand'>): SessionLook {
  return isClaudeSession(session) ? CLAUDE_LOOK : { icon: 'terminal', color: 'green' };
}

/** Sessions that have no terminal tab, most recently used first. */
export function sessionsWithoutTab(sessions: readonly TerminalSession[], tabs: readonly TerminalTab[]): TerminalSession[] {
  const shown = new Set(tabs.map((t) => t.sessionId));
  return byLastUsed(sessions.filter((s) => !shown.has(s.id)));
}
