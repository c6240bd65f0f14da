// One connection per terminal session in a page, shared by every view of the session. The
// connection's callback slots belong to the registry, which hands each event to every view; the
// connection closes when its last view goes.
import { isNativeMode } from '../terminalMode';
import { LocalTerminalConnection } from './LocalTerminalConnection';
import { TerminalConnection } from './TerminalConnection';

export type AnyTerminalConnection = TerminalConnection | LocalTerminalConnection;

export interface TerminalSize {
  cols: number;
  rows: number;
}

/** What one view of a session takes from the session's connection. */
export interface ConnectionView {
  onData(data: string): void;
  /** `lead`: this view leads the session (below) and does what follows a connect. */
  onConnect(lead: boolean): void;
  onDisconnect(): void;
  onError(error: string): void;
  onClientCountChange(count: number): void;
  /** The view's terminal size, or null while it has none worth sending. */
  size(): TerminalSize | null;
}

/**
 * A view's hold on its session's connection. The terminal has one size, so one view leads: the
 * one that connected, attached or took the keyboard last. Its size is the terminal's.
 */
export interface ViewBinding {
  readonly connection: AnyTerminalConnection;
  isLead(): boolean;
  /** Makes this view the lead; the terminal takes its size when the view has one. */
  lead(): void;
  /**
   * Leads and sends this view's size even when the terminal has it: the view is in use again, and
   * another page's view of the session (a pop-out) may have sized the terminal since.
   */
  claim(): void;
  /** Lets go; the last view to go closes the connection. */
  release(): void;
}

interface Entry {
  connection: AnyTerminalConnection;
  /** In the order they led; the last one leads. */
  views: ConnectionView[];
}

const entries = new Map<string, Entry>();

function fanOut(entry: Entry): void {
  const each = (run: (view: ConnectionView) => void) => {
    for (const view of [...entry.views]) run(view);
  };
  const { connection } = entry;
  connection.onData = (data) => each((v) => v.onData(data));
  connection.onConnect = () => {
    const lead = entry.views.at(-1);
    each((v) => v.onConnect(v === lead));
  };
  connection.onDisconnect = () => each((v) => v.onDisconnect());
  connection.onError = (error) => each((v) => v.onError(error));
  connection.onClientCountChange = (count) => each((v) => v.onClientCountChange(count));
}

function resizeTo(entry: Entry, view: ConnectionView | undefined): void {
  const size = view?.size();
  if (size && entry.connection.isConnected()) entry.connection.resize(size.cols, size.rows);
}

export function getConnection(
  sessionId: string,
  environmentId: string,
  tmuxSessionId?: string | null,
  repoName?: string | null,
): AnyTerminalConnection {
  const existing = entries.get(sessionId)?.connection;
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
  const entry: Entry = { connection, views: [] };
  fanOut(entry);
  // Once closed, it speaks for the session only while no newer connection does.
  connection.servesSession = () => {
    const current = entries.get(sessionId);
    return current === undefined || current === entry;
  };
  entries.set(sessionId, entry);
  return connection;
}

/** Shows the session's connection (made when missing) in `view`, which leads from now on. */
export function attachView(
  sessionId: string,
  environmentId: string,
  tmuxSessionId: string | null | undefined,
  repoName: string | null | undefined,
  view: ConnectionView,
): ViewBinding {
  const connection = getConnection(sessionId, environmentId, tmuxSessionId, repoName);
  const entry = entries.get(sessionId)!;
  entry.views.push(view);
  resizeTo(entry, view);
  const isLead = () => entry.views.at(-1) === view;
  const claim = () => {
    const at = entry.views.indexOf(view);
    if (at < 0) return;
    entry.views.splice(at, 1);
    entry.views.push(view);
    resizeTo(entry, view);
  };
  return {
    connection,
    isLead,
    lead() {
      if (!isLead()) claim();
    },
    claim,
    release() {
      const at = entry.views.indexOf(view);
      if (at < 0) return;
      const wasLead = isLead();
      entry.views.splice(at, 1);
      if (entries.get(sessionId) !== entry) return;
      if (entry.views.length === 0) closeConnection(sessionId);
      else if (wasLead) resizeTo(entry, entry.views.at(-1));
    },
  };
}

/** The session's connection when it has one; nothing is made. */
export function findConnection(sessionId: string): AnyTerminalConnection | undefined {
  return entries.get(sessionId)?.connection;
}

/** Disconnects the session's connection and forgets it; its views hear of the close. */
export function closeConnection(sessionId: string): void {
  const entry = entries.get(sessionId);
  if (!entry) return;
  entry.connection.disconnect();
  entries.delete(sessionId);
}
