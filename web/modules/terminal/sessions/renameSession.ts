// Renaming a session: the store takes the name at once, and in native mode the service keeps it
// with the tmux session, so that the next page finds the session under it again.
import { Notify } from 'quasar';
import { saveTmuxSessionName } from '../protocol/terminalApi';
import { isNativeMode } from '../terminalMode';
import { useTerminalStore } from '../terminalStore';
import type { TerminalSession } from '../terminalTypes';

export async function renameTerminalSession(session: TerminalSession, name: string): Promise<void> {
  useTerminalStore().renameSession(session.id, name);
  if (!isNativeMode() || !session.tmuxSessionId || !session.environmentId) return;
  try {
    await saveTmuxSessionName(session.environmentId, session.tmuxSessionId, name);
  } catch (error) {
    const text = error instanceof Error ? error.message : String(error);
    console.error('[Terminal] Failed to keep the terminal name:', text);
    Notify.create({ type: 'negative', message: `Failed to keep the terminal name: ${text}` });
  }
}
