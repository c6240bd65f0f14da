// A terminal session in a window of its own: the pop-out page attaches to the same tmux session.
import type { TerminalSession } from '../terminalTypes';

export const POP_OUT_FEATURES = 'width=800,height=600,menubar=no,toolbar=no,location=no,status=no';

export function popOutAddress(session: TerminalSession): string {
  const query = new URLSearchParams();
  query.set('environmentId', session.environmentId ?? '');
  query.set('name', session.name);
  if (session.tmuxSessionId) query.set('tmuxSessionId', session.tmuxSessionId);
  query.set('sessionId', session.id);
  return `/terminal-popup?${query.toString()}`;
}

/** A second pop-out of the same session reuses its window; the session stays in this one. */
export function popOutSession(session: TerminalSession): void {
  window.open(popOutAddress(session), `terminal-${session.id}`, POP_OUT_FEATURES);
}
