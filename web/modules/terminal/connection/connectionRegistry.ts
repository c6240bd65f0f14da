// One connection per terminal session in a page, shared by every view of the session.
import { isNativeMode } from '../terminalMode';
import { LocalTerminalConnection } from './LocalTerminalConnection';
import { TerminalConnection } from './TerminalConnection';

export type AnyTerminalConnection = TerminalConnection | LocalTerminalConnection;

const connections = new Map<string, AnyTerminalConnection>();

export function getConnection(
  sessionId: string,
  environmentId: string,
  tmuxSessionId?: string | null,
  repoName?: string | null,
): AnyTerminalConnection {
  const existing = connections.get(sessionId);
  if (existing) {
    if (!existing.getTmuxSessionId() && tmuxSessionId) existing.setTmuxSessionId(tmuxSessionId);
    return existing;
  }
  let connection: AnyTerminalConnection;
  if (isNativeMode()) {
    console.log('[Terminal] Creating LocalTerminalConnection for native mode', environmentId, repoName, tmuxSessionId);
    connection = new LocalTerminalConnection(sessionId, environmentId, repoName, tmuxSessionId);
  } else {
    console.log('[Terminal] Creating TerminalConnection for cloud mode');
    connection = new TerminalConnection(sessionId, environmentId, tmuxSessionId);
  }
  connections.set(sessionId, connection);
  return connection;
}

export function closeConnection(sessionId: string): void {
  const connection = connections.get(sessionId);
  if (!connection) return;
  connection.disconnect();
  connections.delete(sessionId);
}
