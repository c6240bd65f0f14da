// Closing a session from a list: in native mode its tmux session is ended first.
import { killTmuxSession } from '../protocol/terminalApi';
import { isNativeMode } from '../terminalMode';
import type { TerminalSession } from '../terminalTypes';

export async function endTmuxSession(session: TerminalSession, tag: string): Promise<void> {
  if (!isNativeMode() || !session.tmuxSessionId || !session.environmentId) return;
  const killed = await killTmuxSession(session.environmentId, session.tmuxSessionId);
  if (!killed) console.error(`[${tag}] Failed to kill tmux session:`, session.tmuxSessionId);
}
