// Makes the store's sessions agree with the service's list of tmux sessions: known sessions
// are refreshed, a session the page has just made is linked, unknown entries are adopted under the
// name the service keeps for them, and sessions whose tmux session is gone are dropped, except one
// the service refused to start, which keeps showing why.
import type { Ref } from 'vue';
import type { TerminalSession, TmuxSessionInfo } from '../terminalTypes';
import { newSessionId, nextSessionName } from '../sessionNaming';

/** Environment key of tmux sessions that belong to no environment. */
export const LOCAL_ENVIRONMENT_KEY = '__local__';
const LINK_WINDOW_MS = 30_000;

export interface DiscoveryTarget {
  sessions: Ref<TerminalSession[]>;
  tiledSessionIds: Ref<string[]>;
}

function refresh(session: TerminalSession, entry: TmuxSessionInfo, mayRename: boolean): void {
  session.hasRunningProcess = entry.status?.isRunning ?? false;
  session.currentCommand = entry.status?.processName || undefined;
  session.wsClientCount = entry.clientCount;
  if (entry.cwd) session.cwd = entry.cwd;
  if (mayRename && entry.name && session.name.startsWith('Terminal ')) session.name = entry.name;
}

function adopted(entry: TmuxSessionInfo, key: string, names: string[], now: number): TerminalSession {
  const session: TerminalSession = {
    id: newSessionId(),
    // The name a page gave the session, as it was given; an unnamed one is the next "Terminal <n>".
    name: entry.name || nextSessionName(names),
    type: key === LOCAL_ENVIRONMENT_KEY || key === 'unknown' ? 'local' : 'container',
    environmentId: key,
    state: 'disconnected',
    createdAt: entry.created ?? now,
    lastUsed: entry.status?.lastActivity ?? entry.created ?? now,
    tmuxSessionId: entry.id,
  };
  refresh(session, entry, false);
  return session;
}

function linkable(session: TerminalSession, key: string, entryId: string, now: number): boolean {
  return (
    session.environmentId === key &&
    (session.state === 'connecting' || session.state === 'disconnected') &&
    now - session.createdAt < LINK_WINDOW_MS &&
    (!session.tmuxSessionId || session.tmuxSessionId === entryId)
  );
}

// The sessions (by id) each store has seen in a listing of the service, so backed by tmux.
// Only a session never seen so may still be waiting for its tmux session to be made.
const backedByStore = new WeakMap<object, Set<string>>();

function backedIds(target: DiscoveryTarget): Set<string> {
  let ids = backedByStore.get(target.sessions);
  if (!ids) backedByStore.set(target.sessions, (ids = new Set()));
  return ids;
}

function remove(target: DiscoveryTarget, session: TerminalSession, line: string): void {
  console.log(line, session.id);
  backedIds(target).delete(session.id);
  target.sessions.value = target.sessions.value.filter((s) => s !== session);
  target.tiledSessionIds.value = target.tiledSessionIds.value.filter((id) => id !== session.id);
}

/**
 * One reconciliation with a listing that was asked for at `requestedAt`. A session that changed
 * while the listing was under way (it was made, connected or used since) may not be in it yet,
 * so it is neither turned "disconnected" nor removed by this run.
 */
export function reconcileSessions(target: DiscoveryTarget, list: TmuxSessionInfo[], requestedAt: number, now = Date.now()): void {
  const backed = backedIds(target);
  const index = new Map<string, TerminalSession>();
  for (const session of target.sessions.value) if (session.tmuxSessionId) index.set(session.tmuxSessionId, session);
  const listed = new Set<string>();

  for (const entry of list) {
    listed.add(entry.id);
    const known = index.get(entry.id);
    if (known) {
      backed.add(known.id);
      refresh(known, entry, true);
      continue;
    }
    const key = entry.projectId || LOCAL_ENVIRONMENT_KEY;
    const link = target.sessions.value.find((s) => linkable(s, key, entry.id, now));
    if (link) {
      link.tmuxSessionId = entry.id;
      backed.add(link.id);
      refresh(link, entry, false);
      index.set(entry.id, link);
      console.log('[Terminal] Linked tmux session to connecting frontend session:', entry.id, link.id);
      continue;
    }
    const names = target.sessions.value.map((s) => s.name);
    target.sessions.value.push(adopted(entry, key, names, now));
    // The store's own (reactive) record from here on.
    const made = target.sessions.value[target.sessions.value.length - 1]!;
    backed.add(made.id);
    index.set(entry.id, made);
    console.log('[Terminal] Discovered tmux session:', entry.id, entry.name || '(unnamed)');
  }

  for (const session of [...target.sessions.value]) {
    if (!session.tmuxSessionId || listed.has(session.tmuxSessionId) || session.lastUsed >= requestedAt) continue;
    if (session.state === 'connected' || session.state === 'connecting') session.state = 'disconnected';
    // A session made moments ago and never seen backed may have no tmux session yet: its first view
    // (a pop-out window on a slow machine) is still on its way. It goes once it is older than that.
    else if (session.state !== 'error' && (backed.has(session.id) || now - session.createdAt >= LINK_WINDOW_MS))
      remove(target, session, '[Terminal] Removing stale session (no tmux backing):');
  }

  const seen = new Set<string>();
  for (const session of [...target.sessions.value]) {
    if (!session.tmuxSessionId) continue;
    if (seen.has(session.tmuxSessionId)) remove(target, session, '[Terminal] Removing duplicate session:');
    else seen.add(session.tmuxSessionId);
  }
}
