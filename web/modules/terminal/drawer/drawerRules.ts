// How the terminal drawer shows sessions: the Claude look, the list's sections and the sessions that
// can still be opened as tabs.
import type { TerminalSession } from '../terminalTypes';
import {
  byLastUsed,
  CLAUDE_LOOK,
  isClaudeSession,
  stateColor,
  stateIcon,
  type SessionLook,
} from '../sessions/sessionPresentation';

/** The icon of a row of the list: Claude's, else the session's state. */
export function listLook(session: TerminalSession): SessionLook {
  return isClaudeSession(session) ? CLAUDE_LOOK : { icon: stateIcon(session.state), color: stateColor(session.state) };
}

/** The icon of a drawer tab: Claude's, else a grey terminal. */
export function tabLook(session: TerminalSession | undefined): SessionLook {
  return session && isClaudeSession(session) ? CLAUDE_LOOK : { icon: 'terminal', color: 'grey' };
}

export interface DrawerSection {
  title: string;
  sessions: TerminalSession[];
}

/**
 * The list's sections, newest first in each: the current repository's sessions under its name, then
 * "Other" with every session of another environment (all of them without a current environment).
 * Empty sections are left out.
 */
export function drawerSections(
  sessions: readonly TerminalSession[],
  repository: { name?: string; environmentId?: string } | null | undefined,
): DrawerSection[] {
  const environmentId = repository?.environmentId;
  const ordered = byLastUsed(sessions);
  const current = environmentId ? ordered.filter((s) => s.environmentId === environmentId) : [];
  const other = environmentId ? ordered.filter((s) => s.environmentId !== environmentId) : ordered;
  const sections: DrawerSection[] = [];
  if (current.length) sections.push({ title: repository?.name || 'Current Repository', sessions: current });
  if (other.length) sections.push({ title: 'Other', sessions: other });
  return sections;
}

/** Sessions that are not drawer tabs, newest first: the menu's "Open Existing". */
export function sessionsOutsideDrawer(sessions: readonly TerminalSession[], drawerIds: readonly string[]): TerminalSession[] {
  return byLastUsed(sessions.filter((s) => !drawerIds.includes(s.id)));
}
