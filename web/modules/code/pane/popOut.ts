// A terminal tab popped out into a window of its own, which shows the session on the pop-out page.
import type { TerminalSession } from '../../terminal/terminalStore';
import type { TerminalTab } from '../types';

export const POP_OUT_WIDTH = 800;
export const POP_OUT_HEIGHT = 600;

/** The pop-out page's query, in the order the page is given it. */
export function popOutQuery(tab: TerminalTab, session: TerminalSession | undefined): string {
  const query = new URLSearchParams({ sessionId: tab.sessionId, name: tab.name });
  if (tab.command) query.set('command', tab.command);
  if (session?.environmentId) query.set('environmentId', session.environmentId);
  const tmuxSessionId = tab.tmuxSessionId || session?.tmuxSessionId;
  if (tmuxSessionId) query.set('tmuxSessionId', tmuxSessionId);
  return query.toString();
}

/** The window's features: 800 × 600, centred on the screen. */
export function popOutFeatures(screen: { width: number; height: number }): string {
  const left = (screen.width - POP_OUT_WIDTH) / 2;
  const top = (screen.height - POP_OUT_HEIGHT) / 2;
  return `width=${POP_OUT_WIDTH},height=${POP_OUT_HEIGHT},left=${left},top=${top},resizable=yes,scrollbars=no`;
}

export const popOutWindowName = (sessionId: string) => `terminal-${sessionId}`;

/** Opens the tab's session in its own window; the tab then closes and the session lives on there. */
export function popOutTerminal(tab: TerminalTab, session: TerminalSession | undefined, closeTab: (id: string) => void): void {
  window.open(`/terminal-popup?${popOutQuery(tab, session)}`, popOutWindowName(tab.sessionId), popOutFeatures(window.screen));
  closeTab(tab.id);
}
