// Puts a session into the layout's list, without the layout's limit: ids beyond it stay in the
// list but are not shown.
import type { useTerminalStore } from '../terminalStore';

export function showInLayout(store: ReturnType<typeof useTerminalStore>, sessionId: string): void {
  if (!store.tiledSessionIds.includes(sessionId)) store.tiledSessionIds.push(sessionId);
}
