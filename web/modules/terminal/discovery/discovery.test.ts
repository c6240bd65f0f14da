import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ref } from 'vue';
import type { TerminalSession, TmuxSessionInfo } from '../terminalTypes';
import { createSessionDiscovery } from './sessionDiscovery';

const NOW = 1_700_000_000_000;
let logs: string[];

function session(fields: Partial<TerminalSession> & { id: string }): TerminalSession {
  return {
    name: fields.id,
    type: 'container',
    state: 'disconnected',
    createdAt: NOW - 60_000,
    lastUsed: NOW - 60_000,
    ...fields,
  };
}

function entry(id: string, fields: Partial<TmuxSessionInfo> = {}): TmuxSessionInfo {
  return { id, name: '', clientCount: 1, ...fields };
}

// A discovery over plain refs, fed from a queue of listings (null: a failed listing).
function setUp(sessions: TerminalSession[], tiled: string[] = [], native = true) {
  const target = { sessions: ref(sessions), tiledSessionIds: ref(tiled) };
  const listings: (TmuxSessionInfo[] | null | (() => Promise<TmuxSessionInfo[] | null>))[] = [];
  const fetchList = vi.fn(async () => {
    const next = listings.length > 0 ? listings.shift()! : [];
    return typeof next === 'function' ? next() : next;
  });
  const discovery = createSessionDiscovery(target, { isNativeMode: () => native, fetchList });
  return { target, listings, fetchList, discovery };
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  logs = [];
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...a: unknown[]) => void logs.push(a.map(String).join(' ')));
  }
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('a discovery run', () => {
  it('refreshes known sessions, links, adopts under the kept name, drops stale and duplicate ones, and survives a failed listing', async () => {
    const { target, listings, discovery } = setUp(
      [
        session({ id: 'known', name: 'Terminal 2', tmuxSessionId: 'k', state: 'connected', cwd: '/old' }),
        session({ id: 'kept-name', name: 'api 1', tmuxSessionId: 'n', state: 'connected' }),
        // Made by the page 2 s ago, still without a tmux id.
        session({ id: 'fresh', environmentId: 'env1', state: 'connecting', createdAt: NOW - 2000 }),
        session({ id: 'gone-live', tmuxSessionId: 'g1', state: 'connected' }),
        session({ id: 'gone-idle', tmuxSessionId: 'g2', state: 'disconnected' }),
        // The service refused its start: it keeps its reason instead of vanishing.
        session({ id: 'refused', tmuxSessionId: 'r', state: 'error', error: 'Project not found: env9' }),
        session({ id: 'dup-first', tmuxSessionId: 'd', state: 'connected' }),
        session({ id: 'dup-later', tmuxSessionId: 'd', state: 'connected' }),
        session({ id: 'no-tmux', state: 'disconnected' }),
        // Made 2 s ago and popped out at once: its window has not started its tmux session yet.
        session({ id: 'popped-young', tmuxSessionId: 'p', state: 'disconnected', createdAt: NOW - 2000, lastUsed: NOW - 2000 }),
      ],
      ['gone-idle', 'dup-later', 'known'],
    );
    listings.push([
      entry('k', {
        name: 'server',
        cwd: '/srv',
        clientCount: 2,
        status: { isRunning: true, processName: 'vim', lastActivity: NOW },
      }),
      entry('n', { name: 'renamed', cwd: '' }),
      entry('l', { projectId: 'env1' }),
      entry('a', {
        projectId: 'env2',
        name: 'build',
        created: NOW - 5000,
        status: { isRunning: false, processName: '', lastActivity: NOW - 1000 },
      }),
      entry('u'),
      entry('d'),
    ]);
    await discovery.discoverTmuxSessions();

    const byId = (id: string) => target.sessions.value.find((s) => s.id === id);
    expect(byId('known')).toMatchObject({
      name: 'server',
      cwd: '/srv',
      wsClientCount: 2,
      hasRunningProcess: true,
      currentCommand: 'vim',
    });
    expect(byId('kept-name')).toMatchObject({ name: 'api 1', hasRunningProcess: false, currentCommand: undefined });
    expect(byId('fresh')).toMatchObject({ tmuxSessionId: 'l', state: 'connecting', name: 'fresh' });
    expect(byId('gone-live')!.state).toBe('disconnected');
    expect(byId('gone-idle')).toBeUndefined();
    expect(byId('refused')).toMatchObject({ state: 'error', error: 'Project not found: env9' });
    expect(byId('dup-later')).toBeUndefined();
    expect(byId('no-tmux')).toBeDefined();
    expect(byId('popped-young')).toBeDefined();
    expect(target.tiledSessionIds.value).toEqual(['known']);

    const adopted = target.sessions.value.filter((s) => s.id.startsWith('term-'));
    expect(adopted).toEqual([
      expect.objectContaining({
        name: 'build',
        type: 'container',
        environmentId: 'env2',
        state: 'disconnected',
        tmuxSessionId: 'a',
        createdAt: NOW - 5000,
        lastUsed: NOW - 1000,
      }),
      expect.objectContaining({
        name: 'Terminal 1',
        type: 'local',
        environmentId: '__local__',
        tmuxSessionId: 'u',
        createdAt: NOW,
        lastUsed: NOW,
        wsClientCount: 1,
      }),
    ]);
    expect(logs).toContain('[Terminal] Linked tmux session to connecting frontend session: l fresh');
    expect(logs).toContain('[Terminal] Discovered tmux session: u (unnamed)');
    expect(logs).toContain('[Terminal] Removing stale session (no tmux backing): gone-idle');
    expect(logs).toContain('[Terminal] Removing duplicate session: dup-later');

    // The next run knows every entry, so nothing is adopted twice; the session that only
    // turned "disconnected" is removed now.
    const before = target.sessions.value.map((s) => s.id).filter((id) => id !== 'gone-live');
    listings.push([
      entry('k', {
        name: 'server',
        cwd: '/srv',
        clientCount: 2,
        status: { isRunning: true, processName: 'vim', lastActivity: NOW },
      }),
      entry('n'),
      entry('l'),
      entry('a', { name: 'build' }),
      entry('u'),
      entry('d'),
    ]);
    vi.setSystemTime(NOW + 5000);
    await discovery.discoverTmuxSessions();
    expect(target.sessions.value.map((s) => s.id)).toEqual(before);

    // A failed listing changes nothing at all.
    const kept = JSON.stringify(target.sessions.value);
    listings.push(null);
    await discovery.discoverTmuxSessions();
    expect(JSON.stringify(target.sessions.value)).toBe(kept);
    expect(target.tiledSessionIds.value).toEqual(['known']);

    // Still without a tmux session once it is no longer young, the popped-out session goes.
    listings.push([entry('k'), entry('n'), entry('l'), entry('a', { name: 'build' }), entry('u'), entry('d')]);
    vi.setSystemTime(NOW + 40_000);
    await discovery.discoverTmuxSessions();
    expect(target.sessions.value.map((s) => s.id)).toEqual(before.filter((id) => id !== 'popped-young'));
  });

  it('drops a young session whose tmux session was there and is gone, but keeps one still waiting for its first', async () => {
    const young = { createdAt: NOW - 2000, lastUsed: NOW - 2000 };
    const { target, listings, discovery } = setUp([
      // Closed by the user: its view is gone, its tmux session is being ended.
      session({ id: 'closed', tmuxSessionId: 'c', state: 'disconnected', ...young }),
      session({ id: 'connected-unlisted', tmuxSessionId: 'u', state: 'connected', ...young }),
      // A pop-out whose window has not made its tmux session yet.
      session({ id: 'waiting', tmuxSessionId: 'w', state: 'disconnected', ...young }),
    ]);
    listings.push([entry('c')], []);
    await discovery.discoverTmuxSessions();
    expect(target.sessions.value.map((s) => [s.id, s.state])).toEqual([
      ['closed', 'disconnected'],
      ['connected-unlisted', 'disconnected'],
      ['waiting', 'disconnected'],
    ]);
    // The one seen in a listing goes as soon as a listing no longer has it; the two never listed may
    // still be waiting for theirs.
    await discovery.discoverTmuxSessions();
    expect(target.sessions.value.map((s) => s.id)).toEqual(['connected-unlisted', 'waiting']);
  });

  it('leaves alone a session that changed while the listing was under way', async () => {
    const { target, listings, discovery } = setUp([
      session({ id: 'new', tmuxSessionId: 't', state: 'connecting', createdAt: NOW, lastUsed: NOW - 1 }),
    ]);
    listings.push(async () => {
      // The service answers "started" while the list is on its way.
      vi.setSystemTime(NOW + 50);
      target.sessions.value[0]!.state = 'connected';
      target.sessions.value[0]!.lastUsed = NOW + 50;
      return [];
    });
    await discovery.discoverTmuxSessions();
    expect(target.sessions.value[0]!.state).toBe('connected');
  });

  it('does nothing in cloud mode, and never runs twice at once', async () => {
    const cloud = setUp([session({ id: 'x', tmuxSessionId: 'x' })], [], false);
    await cloud.discovery.discoverTmuxSessions();
    expect(cloud.fetchList).not.toHaveBeenCalled();
    expect(cloud.target.sessions.value).toHaveLength(1);

    const { listings, fetchList, discovery } = setUp([]);
    let answer: (list: TmuxSessionInfo[]) => void = () => undefined;
    listings.push(() => new Promise((resolve) => (answer = resolve)));
    const first = discovery.discoverTmuxSessions();
    await discovery.discoverTmuxSessions();
    expect(fetchList).toHaveBeenCalledTimes(1);
    answer([]);
    await first;
    await discovery.discoverTmuxSessions();
    expect(fetchList).toHaveBeenCalledTimes(2);
  });

  it('an exception inside a run is logged and ends the run', async () => {
    const { listings, discovery } = setUp([]);
    listings.push(async () => {
      throw new Error('broken');
    });
    await discovery.discoverTmuxSessions();
    expect(logs).toContain('[Terminal] Failed to discover tmux sessions: Error: broken');
  });
});

describe('polling', () => {
  it('is counted by reference: runs at once and every interval until the last stop', async () => {
    const { fetchList, discovery } = setUp([]);
    discovery.startDiscoveryPolling();
    discovery.startDiscoveryPolling(1000);
    expect(fetchList).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fetchList).toHaveBeenCalledTimes(3);
    discovery.stopDiscoveryPolling();
    await vi.advanceTimersByTimeAsync(5000);
    expect(fetchList).toHaveBeenCalledTimes(4);
    discovery.stopDiscoveryPolling();
    discovery.stopDiscoveryPolling();
    expect(discovery.pollingReferences()).toBe(0);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(fetchList).toHaveBeenCalledTimes(4);
    expect(logs.filter((l) => l.includes('discovery polling'))).toEqual([
      '[Terminal] Started session discovery polling (refs: 1 )',
      '[Terminal] Started session discovery polling (refs: 2 )',
      '[Terminal] Stopped session discovery polling',
    ]);
  });

  it('skips a tick while a slow run is under way', async () => {
    const { listings, fetchList, discovery } = setUp([]);
    listings.push(() => new Promise((resolve) => setTimeout(() => resolve([]), 7000)));
    discovery.startDiscoveryPolling();
    await vi.advanceTimersByTimeAsync(5000);
    expect(fetchList).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(fetchList).toHaveBeenCalledTimes(2);
    discovery.stopDiscoveryPolling();
  });
});
