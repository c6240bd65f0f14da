import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FileWatcher, type FileWatcherDeps, type SocketLike } from '../../../services/fileWatcher';
import type { FileChangeEvent } from '../../../services/fileChange';

class FakeSocket implements SocketLike {
  readyState = 0;
  sent: unknown[] = [];
  onopen: SocketLike['onopen'] = null;
  onerror: SocketLike['onerror'] = null;
  onclose: SocketLike['onclose'] = null;
  onmessage: SocketLike['onmessage'] = null;
  constructor(readonly url: string) {}
  send(data: string) {
    this.sent.push(JSON.parse(data));
  }
  open() {
    this.readyState = 1;
    this.onopen?.(new Event('open'));
  }
  close(code = 1006, reason = '') {
    this.readyState = 3;
    this.onclose?.({ code, reason } as CloseEvent);
  }
  fail() {
    this.onerror?.(new Event('error'));
    this.close(1006);
  }
  frame(data: unknown) {
    this.onmessage?.({ data: typeof data === 'string' ? data : JSON.stringify(data) } as MessageEvent);
  }
}

let sockets: FakeSocket[];
let logs: string[];

function socketWatcher(extra: Partial<FileWatcherDeps> = {}) {
  return new FileWatcher({
    isZelvo: () => false,
    createSocket: (url) => {
      const s = new FakeSocket(url);
      sockets.push(s);
      return s;
    },
    socketUrl: () => 'ws://localhost:4446/ws/files',
    ...extra,
  });
}

const lastSocket = () => sockets[sockets.length - 1]!;
const reconnectLines = () => logs.filter((l) => l.includes('Reconnecting in'));

beforeEach(() => {
  vi.useFakeTimers();
  sockets = [];
  logs = [];
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logs.push(args.map(String).join(' ')));
  }
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('socket reconnection', () => {
  it('waits 1, 2, 4, 8 and 16 s between five attempts, and makes no sixth', async () => {
    const watcher = socketWatcher();
    const first = watcher.subscribe('p1');
    lastSocket().fail();
    await expect(first).rejects.toThrow();
    for (const delay of [1000, 2000, 4000, 8000, 16000]) {
      const count = sockets.length;
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(sockets.length).toBe(count);
      await vi.advanceTimersByTimeAsync(1);
      expect(sockets.length).toBe(count + 1);
      lastSocket().fail();
    }
    await vi.advanceTimersByTimeAsync(120_000);
    expect(sockets).toHaveLength(6);
    expect(reconnectLines()).toEqual(
      [1, 2, 3, 4, 5].map((n) => `[FileWatcher] Reconnecting in ${1000 * 2 ** (n - 1)}ms (attempt ${n}/5)`),
    );
    // The next subscribe connects again.
    void watcher.subscribe('p1').catch(() => {});
    expect(sockets).toHaveLength(7);
  });

  it('an open resets the count, and a reconnection subscribes again', async () => {
    const watcher = socketWatcher();
    void watcher.subscribe('p1').catch(() => {});
    lastSocket().fail();
    await vi.advanceTimersByTimeAsync(1000);
    lastSocket().fail();
    await vi.advanceTimersByTimeAsync(2000);
    lastSocket().open();
    await vi.advanceTimersByTimeAsync(0);
    expect(watcher.reconnectAttempts).toBe(0);
    // The subscription still pending from the first attempt, then the reconnection's own.
    expect(lastSocket().sent).toEqual([
      { type: 'subscribe', projectId: 'p1' },
      { type: 'subscribe', projectId: 'p1' },
    ]);
    lastSocket().close(1011, 'server restart');
    expect(reconnectLines().at(-1)).toBe('[FileWatcher] Reconnecting in 1000ms (attempt 1/5)');
    expect(logs).toContain('[FileWatcher] Disconnected: 1011 server restart');
  });

  it.each([1001, 1006, 1011])('reconnects a subscribed socket closed with code %i', async (code) => {
    const watcher = socketWatcher();
    const done = watcher.subscribe('p1');
    lastSocket().open();
    await done;
    lastSocket().close(code, 'bye');
    expect(reconnectLines()).toEqual(['[FileWatcher] Reconnecting in 1000ms (attempt 1/5)']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(sockets).toHaveLength(2);
    lastSocket().open();
    await vi.advanceTimersByTimeAsync(0);
    expect(lastSocket().sent).toEqual([{ type: 'subscribe', projectId: 'p1' }]);
  });

  const noReconnect: [string, (w: FileWatcher, s: FakeSocket) => void][] = [
    ['after a normal close', (_w, s) => s.close(1000)],
    ['after unsubscribe', (w, s) => (w.unsubscribe(), s.close(1006))],
    ['after unsubscribe, with a normal close', (w, s) => (w.unsubscribe(), s.close(1000))],
  ];
  it.each(noReconnect)('does not reconnect %s', async (_name, act) => {
    const watcher = socketWatcher();
    const done = watcher.subscribe('p1');
    lastSocket().open();
    await done;
    act(watcher, lastSocket());
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sockets).toHaveLength(1);
    expect(reconnectLines()).toEqual([]);
  });
});

describe('subscriptions on the socket', () => {
  it('subscribing twice to the same project sends unsubscribe then subscribe again', async () => {
    const watcher = socketWatcher();
    const done = watcher.subscribe('p1');
    expect(lastSocket().sent).toEqual([]);
    lastSocket().open();
    await done;
    await watcher.subscribe('p1');
    await watcher.subscribe('p2');
    watcher.unsubscribe();
    expect(sockets).toHaveLength(1);
    expect(lastSocket().sent).toEqual([
      { type: 'subscribe', projectId: 'p1' },
      { type: 'unsubscribe', projectId: 'p1' },
      { type: 'subscribe', projectId: 'p1' },
      { type: 'unsubscribe', projectId: 'p1' },
      { type: 'subscribe', projectId: 'p2' },
      { type: 'unsubscribe', projectId: 'p2' },
    ]);
  });

  it('only the latest project of a connection attempt is subscribed when the socket opens', async () => {
    const watcher = socketWatcher();
    const a = watcher.subscribe('p1');
    const b = watcher.subscribe('p2');
    expect(sockets).toHaveLength(1);
    lastSocket().open();
    await vi.advanceTimersByTimeAsync(100);
    await Promise.all([a, b]);
    expect(lastSocket().sent).toEqual([{ type: 'subscribe', projectId: 'p2' }]);
  });

  it('a waiting subscriber fails when the attempt fails', async () => {
    const watcher = socketWatcher();
    const a = watcher.subscribe('p1');
    const b = watcher.subscribe('p2');
    lastSocket().fail();
    await expect(a).rejects.toThrow();
    const settled = expect(b).rejects.toThrow();
    await vi.advanceTimersByTimeAsync(100);
    await settled;
  });

  it('a subscription made while a reconnection is pending reaches the service twice', async () => {
    const watcher = socketWatcher();
    void watcher.subscribe('p1').catch(() => {});
    lastSocket().fail();
    void watcher.subscribe('p1').catch(() => {});
    lastSocket().open();
    await vi.advanceTimersByTimeAsync(1000);
    expect(sockets).toHaveLength(2);
    expect(sockets[1]!.sent).toEqual([
      { type: 'subscribe', projectId: 'p1' },
      { type: 'subscribe', projectId: 'p1' },
    ]);
  });

  it('unsubscribing during a connection attempt leaves nothing to subscribe', async () => {
    const watcher = socketWatcher();
    void watcher.subscribe('p1');
    watcher.unsubscribe();
    lastSocket().open();
    expect(lastSocket().sent).toEqual([]);
  });
});

describe('frames', () => {
  it('delivers change batches in order, survives a throwing callback, logs odd frames', async () => {
    const watcher = socketWatcher();
    const done = watcher.subscribe('p1');
    lastSocket().open();
    await done;
    const got: [string, FileChangeEvent[]][] = [];
    watcher.onFileChange(() => {
      throw new Error('boom');
    });
    watcher.onFileChange((b) => got.push(['second', b]));
    const remove = watcher.onFileChange((b) => got.push(['third', b]));
    const batch: FileChangeEvent[] = [{ type: 'add', path: 'a.ts', isDirectory: false, timestamp: 1 }];

    const s = lastSocket();
    s.frame({ type: 'fileChange', events: batch });
    remove();
    s.frame({ type: 'fileChange', events: [] });
    s.frame({ type: 'fileChange' });
    s.frame('not json {');
    s.frame({ type: 'pong' });
    s.frame({ type: 'surprise' });
    s.frame({ type: 'error', message: 'watch limit reached' });
    s.frame({ type: 'subscribed', projectId: 'p1' });
    s.frame('42');

    expect(got).toEqual([
      ['second', batch],
      ['third', batch],
    ]);
    const lines = logs.filter((l) => !l.includes('Connect'));
    expect(lines[0]).toBe('[FileWatcher] File changes: 1 events');
    expect(lines[1]).toMatch(/^\[FileWatcher\] Callback error: Error: boom/);
    expect(lines.slice(2)).toEqual([
      expect.stringMatching(/^\[FileWatcher\] Failed to parse message:/),
      '[FileWatcher] Unknown message type: surprise',
      '[FileWatcher] Server error: watch limit reached',
      '[FileWatcher] Subscribed to: p1',
      '[FileWatcher] Unknown message type: undefined',
    ]);
    expect(watcher.currentProjectId).toBe('p1');
  });
});

describe('native watch inside the shell', () => {
  type Watch = { path: string; options: unknown; notify: (n: unknown) => void; stop: ReturnType<typeof vi.fn> };

  function nativeWatcher(gitWatchFails = false) {
    const watches: Watch[] = [];
    const watcher = socketWatcher({
      isZelvo: () => true,
      homeDir: async () => '/home/dev/',
      watch: async (paths, notify, options) => {
        const path = String(paths);
        if (gitWatchFails && path.endsWith('/.git')) throw new Error('No such file or directory');
        const stop = vi.fn();
        watches.push({ path, options, notify, stop });
        return stop;
      },
    });
    const batches: FileChangeEvent[][] = [];
    watcher.onFileChange((b) => batches.push(b));
    return { watcher, watches, batches };
  }

  it('watches $HOME/Quorvel/<id> of an imported folder and its .git, and maps notifications', async () => {
    vi.setSystemTime(5000);
    const { watcher, watches, batches } = nativeWatcher();
    await watcher.subscribe('c-1', { isLocal: true, localPath: 'local:container://c-1' });
    const root = '/home/dev/Quorvel/c-1';
    expect(watches.map((w) => [w.path, w.options])).toEqual([
      [root, { recursive: true, delayMs: 2000 }],
      [`${root}/.git`, { recursive: true, delayMs: 2000 }],
    ]);
    expect(watcher.currentWatchPath).toBe(root);

    watches[0]!.notify([
      { type: { create: { kind: 'file' } }, paths: [`${root}/src/a.ts`, `${root}/b`] },
      { type: 'remove', paths: [`${root}/old.txt`] },
      { type: { modify: { kind: 'data' } }, paths: [`${root}/c.md`] },
      { type: 'any', paths: ['/elsewhere/x'] },
      { type: 'create' },
      { paths: [`${root}/no-kind`] },
    ]);
    watches[0]!.notify({ type: 'create', paths: [] });
    watches[1]!.notify({ type: { modify: {} }, paths: [`${root}/.git/index`] });

    const at = (type: string, path: string, isDirectory = false) => ({ type, path, isDirectory, timestamp: 5000 });
    expect(batches).toEqual([
      [at('add', 'src/a.ts'), at('add', 'b'), at('unlink', 'old.txt'), at('change', 'c.md'), at('change', 'elsewhere/x')],
      [at('change', '.git', true)],
    ]);
    expect(sockets).toHaveLength(0);

    watcher.unsubscribe();
    expect(watches.map((w) => w.stop.mock.calls.length)).toEqual([1, 1]);
    expect([watcher.currentWatchPath, watcher.currentProjectId, watcher.isLocalWatch]).toEqual([null, null, false]);
    expect(sockets).toHaveLength(0);
  });

  it('goes on without the .git watch when it cannot start', async () => {
    const { watcher, watches } = nativeWatcher(true);
    await watcher.subscribe('r', { isLocal: true, localPath: 'work/app' });
    expect(watches.map((w) => w.path)).toEqual(['/home/dev/Quorvel/work/app']);
    expect(logs).toContain(
      '[FileWatcher] Could not watch .git directory (may not be a git repo): Error: No such file or directory',
    );
  });

  it('a new subscription stops the native watch; outside the shell the socket is used', async () => {
    const { watcher, watches } = nativeWatcher();
    await watcher.subscribe('c-1', { isLocal: true, localPath: 'local:container://c-1' });
    void watcher.subscribe('env-2').catch(() => {});
    expect(watches.every((w) => w.stop.mock.calls.length === 1)).toBe(true);
    expect(sockets).toHaveLength(1);

    const plain = socketWatcher();
    void plain.subscribe('c-1', { isLocal: true, localPath: '/x' }).catch(() => {});
    expect(sockets).toHaveLength(2);
  });

  it('a native subscription during a connection attempt leaves the socket nothing to subscribe', async () => {
    const { watcher, batches } = nativeWatcher();
    void watcher.subscribe('env-1').catch(() => {});
    await watcher.subscribe('c-1', { isLocal: true, localPath: 'local:container://c-1' });
    lastSocket().open();
    await vi.advanceTimersByTimeAsync(0);
    expect(lastSocket().sent).toEqual([]);
    expect(batches).toEqual([]);
  });

  it('a watch that arrives after its subscription was replaced is stopped', async () => {
    let release!: () => void;
    const stop = vi.fn();
    const watcher = socketWatcher({
      isZelvo: () => true,
      homeDir: () => new Promise<string>((resolve) => (release = () => resolve('/h'))),
      watch: async () => stop,
    });
    const first = watcher.subscribe('a', { isLocal: true, localPath: 'x' });
    watcher.unsubscribe();
    release();
    await first;
    expect(watcher.zelvoUnwatch).toBeNull();
    expect(watcher.currentWatchPath).toBeNull();
  });
});
