import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installFakeWebSocket, lastSocket, setNativeMode, FakeWebSocket } from '../testing/fakeWebSocket';

vi.mock('../../../services', async () => await import('../../host/testing/memorySettings'));

type Registry = typeof import('./connectionRegistry');
type Store = ReturnType<typeof import('../terminalStore').useTerminalStore>;

let registry: Registry;
let store: Store;
let logs: string[];

const started = (extra: Record<string, unknown> = {}) => JSON.stringify({ type: 'started', sessionId: 's1', ...extra });
const reconnectLines = () => logs.filter((l) => l.startsWith('[Terminal] Scheduling reconnect'));
const state = (id: string) => store.sessions.find((s) => s.id === id)?.state;

async function setUp(native: boolean) {
  vi.resetModules();
  vi.useFakeTimers();
  setActivePinia(createPinia());
  installFakeWebSocket();
  setNativeMode(native);
  logs = [];
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...a: unknown[]) => void logs.push(a.map(String).join(' ')));
  }
  registry = await import('./connectionRegistry');
  store = (await import('../terminalStore')).useTerminalStore();
  // A token in the page-wide cache, so cloud connects need no request.
  (await import('../../../services/terminalToken')).setCachedTerminalToken('tok', 3600);
}

function session(native = false) {
  const s = store.createSession({ environmentId: 'env1', repoName: 'acme/web' });
  const connection = registry.getConnection(s.id, 'env1', s.tmuxSessionId, s.repoName);
  const events: string[] = [];
  connection.onData = (d) => events.push(`data:${d}`);
  connection.onConnect = () => events.push('connect');
  connection.onDisconnect = () => events.push('disconnect');
  connection.onError = (e) => events.push(`error:${e}`);
  connection.onClientCountChange = (n) => events.push(`count:${n}`);
  return { s, connection, events, native };
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setNativeMode(false);
});

describe.each([
  ['cloud', false, [1000, 2000, 4000, 8000, 16000]],
  ['native', true, [1000, 2000, 4000]],
])('%s reconnects', (_mode, native, delays) => {
  beforeEach(() => setUp(native));

  it(`after ${delays.join(', ')} ms, then stays disconnected`, async () => {
    const { s, connection } = session();
    await connection.connect({ cols: 100, rows: 30 });
    expect(FakeWebSocket.instances).toHaveLength(1);
    for (const delay of delays) {
      const count = FakeWebSocket.instances.length;
      lastSocket().closed(1006);
      expect(state(s.id)).toBe('disconnected');
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(FakeWebSocket.instances).toHaveLength(count);
      await vi.advanceTimersByTimeAsync(1);
      expect(FakeWebSocket.instances).toHaveLength(count + 1);
    }
    lastSocket().closed(1006);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(FakeWebSocket.instances).toHaveLength(delays.length + 1);
    expect(state(s.id)).toBe('disconnected');
    expect(reconnectLines()).toEqual(delays.map((d, i) => `[Terminal] Scheduling reconnect attempt ${i + 1} in ${d}ms`));
    // The recorded size is used again.
    expect(lastSocket().url.includes('cols=100') || native).toBe(true);

    // A connect from outside (Retry, Connect) still works.
    await connection.connect();
    expect(FakeWebSocket.instances).toHaveLength(delays.length + 2);
  });

  it('disconnect closes with 1000, and its close event schedules nothing', async () => {
    const { s, connection, events } = session();
    await connection.connect();
    const ws = lastSocket();
    ws.open();
    connection.disconnect();
    expect(ws.closedWith).toEqual({ code: 1000, reason: 'User disconnected' });
    ws.closed(1000, 'User disconnected');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(state(s.id)).toBe('disconnected');
    expect(events.at(-1)).toBe('disconnect');
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(reconnectLines()).toEqual([]);
  });

  it('a socket closed by disconnect while still connecting reports 1006, and nothing reconnects', async () => {
    const { s, connection } = session();
    await connection.connect();
    connection.disconnect();
    lastSocket().fail();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(state(s.id)).toBe('disconnected');
    expect(reconnectLines()).toEqual([]);
  });

  it('disconnect cancels a pending reconnect; connect still works afterwards', async () => {
    const { s, connection } = session();
    await connection.connect();
    lastSocket().closed(1006);
    expect(reconnectLines()).toHaveLength(1);
    connection.disconnect();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(state(s.id)).toBe('disconnected');
    await connection.connect();
    expect(FakeWebSocket.instances).toHaveLength(2);
    expect(state(s.id)).toBe('connecting');
  });

  it('a second connect detaches the first socket: no doubled output, and its close does not mark the session', async () => {
    const { s, connection, events } = session();
    await connection.connect();
    const first = lastSocket();
    await connection.connect();
    const second = lastSocket();
    expect(first.closedWith).toEqual({ code: 1000, reason: 'User disconnected' });
    second.open();
    if (native) second.receive(started());
    first.closed(1006);
    first.receive(native ? 'old output' : new Uint8Array([0x30, 0x41]));
    second.receive(native ? 'new output' : new Uint8Array([0x30, 0x42]));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(state(s.id)).toBe('connected');
    expect(events.filter((e) => e.startsWith('data:'))).toEqual([native ? 'data:new output' : 'data:B']);
    expect(FakeWebSocket.instances).toHaveLength(2);
  });

  it('after disconnect and a new connect, the late close of the old socket changes nothing', async () => {
    const { s, connection, events } = session();
    await connection.connect();
    const old = lastSocket();
    old.open();
    connection.disconnect();
    await connection.connect();
    lastSocket().open();
    if (native) lastSocket().receive(started());
    old.receive(native ? 'stale' : new Uint8Array([0x30, 0x41]));
    old.closed(1000, 'User disconnected');
    expect(state(s.id)).toBe('connected');
    expect(events.filter((e) => e.startsWith('data:') || e === 'disconnect')).toEqual([]);
  });
});

describe('native connection', () => {
  beforeEach(() => setUp(true));

  it('starts, drops keystrokes until "started", then types and resizes', async () => {
    const { s, connection, events } = session();
    await connection.connect({ cols: 120, rows: 40 });
    const ws = lastSocket();
    expect(ws.url).toBe('ws://127.0.0.1:4446/ws/terminal');
    expect(ws.protocols).toBeUndefined();
    expect(state(s.id)).toBe('connecting');
    ws.open();
    connection.send('too early');
    connection.resize(100, 30);
    expect(ws.sentText()).toEqual([
      JSON.stringify({
        type: 'start',
        projectId: 'env1',
        repoName: 'acme/web',
        tmuxSessionId: s.tmuxSessionId,
        cols: 120,
        rows: 40,
        name: 'web 1',
      }),
    ]);
    ws.receive(started({ persistent: true }));
    expect(connection.isConnected()).toBe(true);
    expect(state(s.id)).toBe('connected');
    connection.send('ls\r');
    connection.resize(90, 20);
    expect(ws.sentText().slice(1)).toEqual(['ls\r', '{"type":"resize","cols":90,"rows":20}']);
    ws.receive('{"type":"clientCount","count":2}');
    ws.receive('{"type":"pong"}');
    ws.receive('{"type":"error","message":"tmux said no"}');
    ws.receive('{"type":"other"}');
    expect(events).toEqual(['connect', 'count:2', 'error:tmux said no', 'data:{"type":"other"}']);
    expect(state(s.id)).toBe('connected');
  });

  it('"started" without tmux id keeps the known one; without persistent the session is not persistent', async () => {
    const { s, connection } = session();
    await connection.connect();
    lastSocket().open();
    lastSocket().receive(started());
    expect(connection.getTmuxSessionId()).toBe(s.tmuxSessionId);
    expect((connection as import('./LocalTerminalConnection').LocalTerminalConnection).persistent).toBe(false);
  });

  it('"exit" disconnects without a reconnect; the normal close that follows schedules none either', async () => {
    const { s, connection, events } = session();
    await connection.connect();
    lastSocket().open();
    lastSocket().receive(started({ tmuxSessionId: 'sess-new' }));
    expect(connection.getTmuxSessionId()).toBe('sess-new');
    lastSocket().receive('{"type":"exit","code":0,"sessionPreserved":false}');
    expect(state(s.id)).toBe('disconnected');
    expect(connection.isConnected()).toBe(false);
    lastSocket().closed(1000);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(events).toEqual(['connect', 'disconnect', 'disconnect']);
    expect(logs).toContain('[Terminal] Shell exited with code: 0');
  });

  it('a start the service refuses keeps its reason on the session through the close, and nothing reconnects', async () => {
    const { s, connection, events } = session();
    await connection.connect();
    lastSocket().open();
    lastSocket().receive('{"type":"error","message":"Project not found: env1"}');
    lastSocket().closed(1000);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(store.sessions.find((x) => x.id === s.id)).toMatchObject({ state: 'error', error: 'Project not found: env1' });
    expect(events).toEqual(['error:Project not found: env1', 'disconnect']);
    expect(FakeWebSocket.instances).toHaveLength(1);
    // A new connect starts afresh: its own close is a plain disconnect.
    await connection.connect();
    lastSocket().open();
    lastSocket().receive(started());
    lastSocket().closed(1000);
    expect(store.sessions.find((x) => x.id === s.id)).toMatchObject({ state: 'disconnected', error: undefined });
  });

  it('a socket error: state "error" with "Connection failed", the callback hears of native-backend', async () => {
    const { s, connection, events } = session();
    await connection.connect();
    lastSocket().onerror?.(new Event('error'));
    expect(store.sessions.find((x) => x.id === s.id)).toMatchObject({ state: 'error', error: 'Connection failed' });
    expect(events).toEqual(['error:Connection to native-backend failed']);
  });
});

describe('cloud connection', () => {
  beforeEach(() => setUp(false));

  it('asks for "tty", logs the address masked, sends the handshake, and keeps "connected" on a server error', async () => {
    const { s, connection, events } = session();
    await connection.connect({ cols: 100, rows: 30 });
    const ws = lastSocket();
    expect(ws.protocols).toBe('tty');
    expect(ws.binaryType).toBe('arraybuffer');
    expect(ws.url).toBe(`ws://localhost:4445/terminal/env1/${s.tmuxSessionId}?token=tok&cols=100&rows=30`);
    expect(logs).toContain(
      `[Terminal] Connecting to: ws://localhost:4445/terminal/env1/${s.tmuxSessionId}?token=***&cols=100&rows=30`,
    );
    expect(logs).toContain('[Terminal] Mode: persistent (tmux)');
    expect(logs.some((l) => l.includes('tok&'))).toBe(false);
    connection.send('dropped');
    ws.open();
    expect(ws.sentText()).toEqual(['{"columns":100,"rows":30}']);
    connection.send('ls');
    connection.resize(80, 24);
    expect(ws.sentText().slice(1)).toEqual(['0ls', '1{"columns":80,"rows":24}']);
    ws.receive('{"type":"error","message":"boom"}');
    ws.receive('c{"count":2}');
    ws.receive('0hi');
    expect(events).toEqual(['connect', 'error:boom', 'count:2', 'data:hi']);
    expect(state(s.id)).toBe('connected');
    ws.onerror?.(new Event('error'));
    expect(events.at(-1)).toBe('error:Connection failed');
    expect(store.sessions[0]).toMatchObject({ state: 'error', error: 'Connection failed' });
  });

  it('a disconnect while the token is still being obtained opens no socket', async () => {
    (await import('../../../services/terminalToken')).setCachedTerminalToken('x', 0);
    const accounts = (await import('../../../services/stores/accounts')).useAccountsStore();
    accounts.accounts = [{ id: '1', login: 'u', name: 'u', type: 'user', token: 'gh', endpoint: 'github.com' }];
    let answer: (r: Response) => void = () => undefined;
    vi.stubGlobal('fetch', () => new Promise<Response>((resolve) => (answer = resolve)));
    const { s, connection, events } = session();
    const pending = connection.connect();
    expect(state(s.id)).toBe('connecting');
    connection.disconnect();
    expect(state(s.id)).toBe('disconnected');
    answer(new Response(JSON.stringify({ token: 'late', expiresIn: 3600 })));
    await pending;
    expect(FakeWebSocket.instances).toHaveLength(0);
    expect(state(s.id)).toBe('disconnected');
    expect(events).toEqual(['disconnect']);
  });
});

describe('registry', () => {
  beforeEach(() => setUp(true));

  it('hands out one connection per session, keeps its tmux id, and closes it', async () => {
    const a = registry.getConnection('term-1', 'env1', 'sess-a', 'repo');
    expect(logs).toContain('[Terminal] Creating LocalTerminalConnection for native mode env1 repo sess-a');
    expect(registry.getConnection('term-1', 'other', 'sess-b', 'x')).toBe(a);
    expect(a.getTmuxSessionId()).toBe('sess-a');
    const b = registry.getConnection('term-2', 'env1');
    registry.getConnection('term-2', 'env1', 'sess-c');
    expect(b.getTmuxSessionId()).toBe('sess-c');
    expect((b as import('./LocalTerminalConnection').LocalTerminalConnection).repoName).toBe('env1');

    await a.connect();
    const ws = lastSocket();
    registry.closeConnection('term-1');
    expect(ws.closedWith?.code).toBe(1000);
    expect(registry.getConnection('term-1', 'env1')).not.toBe(a);
    registry.closeConnection('unknown');
  });

  it('shows one connection in every view of the session, sized by the lead view, until the last view goes', async () => {
    const s = store.createSession({ environmentId: 'env1' });
    const view = (name: string, size: { cols: number; rows: number } | null) => {
      const heard: string[] = [];
      const v: import('./connectionRegistry').ConnectionView = {
        onData: (d) => heard.push(d),
        onConnect: (lead) => heard.push(lead ? 'connect as lead' : 'connect'),
        onDisconnect: () => heard.push('disconnect'),
        onError: (e) => heard.push(`error:${e}`),
        onClientCountChange: (n) => heard.push(`count:${n}`),
        size: () => size,
      };
      return { name, heard, v };
    };
    const tab = view('tab', { cols: 120, rows: 40 });
    const drawer = view('drawer', { cols: 60, rows: 20 });
    const inTab = registry.attachView(s.id, 'env1', s.tmuxSessionId, undefined, tab.v);
    await inTab.connection.connect();
    const ws = lastSocket();
    ws.open();
    ws.receive(started());
    const inDrawer = registry.attachView(s.id, 'env1', s.tmuxSessionId, undefined, drawer.v);
    expect(inDrawer.connection).toBe(inTab.connection);
    // The view that came last leads: the terminal takes its size.
    expect(inDrawer.isLead()).toBe(true);
    expect(ws.sentText().at(-1)).toBe('{"type":"resize","cols":60,"rows":20}');
    ws.receive('hello');
    ws.receive('{"type":"clientCount","count":2}');
    expect(tab.heard.slice(1)).toEqual(['hello', 'count:2']);
    expect(drawer.heard).toEqual(['hello', 'count:2']);
    // Keys from either view go out on the one socket.
    inTab.connection.send('a');
    inDrawer.connection.send('b');
    expect(ws.sentText().slice(-2)).toEqual(['a', 'b']);
    // Typing in the tab again makes it lead.
    inTab.lead();
    expect(ws.sentText().at(-1)).toBe('{"type":"resize","cols":120,"rows":40}');
    const sent = ws.sentText().length;
    inTab.lead();
    expect(ws.sentText()).toHaveLength(sent);
    // In use again (a pop-out of the session may have sized it since): the size goes once more.
    inTab.claim();
    expect(ws.sentText().slice(sent)).toEqual(['{"type":"resize","cols":120,"rows":40}']);
    // The tab goes: the drawer keeps the socket and leads.
    inTab.release();
    expect(ws.closedWith).toBeNull();
    expect(ws.sentText().at(-1)).toBe('{"type":"resize","cols":60,"rows":20}');
    ws.receive('still here');
    expect(drawer.heard.at(-1)).toBe('still here');
    expect(tab.heard.at(-1)).toBe('count:2');
    inDrawer.release();
    expect(ws.closedWith).toEqual({ code: 1000, reason: 'User disconnected' });
    expect(registry.findConnection(s.id)).toBeUndefined();
  });

  it('the late close of a released connection leaves the session to its new connection', async () => {
    const s = store.createSession({ environmentId: 'env1' });
    const old = registry.getConnection(s.id, 'env1', s.tmuxSessionId);
    await old.connect();
    const oldSocket = lastSocket();
    oldSocket.open();
    oldSocket.receive(started());
    // The view goes and a new one comes (a layout switch): a new connection for the session.
    registry.closeConnection(s.id);
    const fresh = registry.getConnection(s.id, 'env1', s.tmuxSessionId);
    expect(registry.findConnection(s.id)).toBe(fresh);
    await fresh.connect();
    lastSocket().open();
    lastSocket().receive(started());
    oldSocket.closed(1000, 'User disconnected');
    expect(state(s.id)).toBe('connected');
    // Without a newer connection the close still counts.
    registry.closeConnection(s.id);
    lastSocket().closed(1000, 'User disconnected');
    expect(state(s.id)).toBe('disconnected');
  });
});
