// What the drawer does with sessions: new ones for the current repository, opened as drawer tabs, and
// closing them for good.
import { useGlobalStore } from '../../../app/stores/global';
import { useCodeSessions } from '../../sharedSessions';
import { useTerminalStore } from '../terminalStore';
import type { TerminalSession } from '../terminalTypes';
import { endTmuxSession } from '../sessions/closeSession';
import { CLAUDE_COMMAND } from '../sessions/sessionPresentation';

export type NewSessionKind = 'terminal' | 'claude';

export function useDrawerActions() {
  const terminals = useTerminalStore();
  const code = useCodeSessions();
  const global = useGlobalStore();

  /** A plain terminal, or one that starts Claude; nothing without a current environment. */
  function createInDrawer(kind: NewSessionKind): void {
    const repository = global.currentRepository;
    const environmentId = repository?.environmentId;
    if (!environmentId) return;
    const session = terminals.createSession({
      environmentId,
      repoName: repository.name || undefined,
      initialCommand: kind === 'claude' ? CLAUDE_COMMAND : undefined,
    });
    code.openTerminalInDrawer(session.id);
  }

  /** Closes the session itself: its drawer tab, its tmux session (native mode) and its record. */
  async function closeSession(session: TerminalSession): Promise<void> {
    if (code.drawerTerminalIds.includes(session.id)) code.closeDrawerTerminalTab(session.id);
    await endTmuxSession(session, 'TerminalsPanel');
    terminals.removeSession(session.id);
  }

  return { createInDrawer, closeSession, initialCommandSent: terminals.clearInitialCommand };
}
