// Changes made outside the editor, delivered by a file watcher whose socket and shell watch are stand-ins.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { computed } from 'vue';
import { installRecordingFetch, type RecordingFetch } from '../../tests/unit/services/recordingFetch';
import type { FileChangeEvent } from '../../services/fileChange';
import type { FileTreeEntry } from '../../services/clients/files';
import type { FileTreeNode } from './types';

const h = vi.hoisted(() => ({
  watched: [] as string[],
  sent: [] as string[],
}));

vi.mock('../../services/shellWatcher', async () => {
  const { FileWatcher } = await import('../../services/fileWatcher');
  const socket = () => {
    const s = {
      readyState: 0,
      send: (data: string) => h.sent.push(data),
      onopen: null as ((ev: Event) => unknown) | null,
      onerror: null,
      onclose: null,
      onmessage: null,
    };
    queueMicrotask(() => {
      s.readyState = 1;
      s.onopen?.(new Event('open'));
    });
    return s;
  };
  return {
    fileWatcher: new FileWatcher({
      isZelvo: () => '__ZELVO__' in window,
      homeDir: async () => '/home/me',
      watch: async (path) => {
        h.watched.push(String(path));
        return () => undefined;
      },
      createSocket: socket,
      socketUrl: () => 'ws://localhost/ws/files',
    }),
  };
});

const { useCodeModuleStore } = await import('./codeStore');
const { fileWatcher } = await import('../../services/shellWatcher');
const { useGlobalStore, LOCAL_OWNER } = await import('../../app/stores/global');

const entry = (path: string, type: 'file' | 'directory' = 'file'): FileTreeEntry => {
  const cut = path.lastIndexOf('/');
  return { name: path.slice(cut + 1), path, type, parent: cut > 1 ? path.slice(0, cut) : '.' };
};
const TREE = [
  entry('./docs', 'directory'),
  entry('./docs/a.md'),
  entry('./src', 'directory'),
  entry('./src/main.ts'),
  entry('./x'),
  entry('./README.md'),
];

let disk: Record<string, string>;
// Entries the listing holds beyond TREE.
let listed: FileTreeEntry[];
let fetches: RecordingFetch;
let store: ReturnType<typeof useCodeModuleStore>;

function answer(url: URL) {
  const path = url.pathname;
  if (path.endsWith('/db/query')) return { rows: [] };
  if (path.endsWith('/tree')) return { entries: [...TREE, ...listed] };
  if (path.endsWith('/read')) return { content: disk[url.searchParams.get('path')!.replace(/^\.\//, '')] };
  if (path.endsWith('/status')) return { staged: [], unstaged: [], untracked: [] };
  if (path.endsWith('/submodules')) return { submodules: [] };
  return {};
}

const requestsTo = (suffix: string) => fetches.requests.filter((r) => new URL(r.url).pathname.endsWith(suffix)).length;

function shape(node: FileTreeNode): unknown {
  if (node.type === 'file') return node.name;
  return { [`${node.name}/`]: (node.children ?? []).map(shape) };
}

function deliver(...events: Array<[FileChangeEvent['type'], string, boolean?]>): void {
  const batch = events.map(([type, path, isDirectory = false]) => ({ type, path, isDirectory, timestamp: Date.now() }));
  for (const callback of fileWatcher.callbacks) callback(batch);
}

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  for (const level of ['log', 'warn'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  setActivePinia(createPinia());
  disk = { 'docs/a.md': '# A', 'src/main.ts': 'main', README: 'read me' };
  listed = [];
  fetches = installRecordingFetch((req) => ({ body: answer(new URL(req.url)) }));
  store = useCodeModuleStore();
  await store.init('p');
  await vi.advanceTimersByTimeAsync(0);
  fetches.requests.length = 0;
});

afterEach(() => {
  store.reset();
  vi.useRealTimers();
  vi.restoreAllMocks();
  h.watched.length = 0;
  h.sent.length = 0;
  delete (window as { __ZELVO__?: unknown }).__ZELVO__;
});

describe('a batch of changes', () => {
  it('is applied once the store watches the project', () => {
    expect(store.isWatching).toBe(true);
    expect(fileWatcher.callbacks.size).toBe(1);
    expect(h.sent.map((m) => JSON.parse(m))).toEqual([{ type: 'subscribe', projectId: 'p' }]);
  });

  it.each([
    {
      name: 'only .git/index changed: the status is refreshed and the tree object stays',
      open: [],
      batches: [[['change', '.git/index']]],
      tree: null,
      requests: { tree: 0, status: 1, read: 0 },
    },
    {
      name: 'add below a missing folder: the folder is made and both are sorted into place',
      open: [],
      batches: [
        [
          ['add', 'src/new/deep.ts'],
          ['add', './src/a.ts'],
        ],
      ],
      tree: { './': [{ 'docs/': ['a.md'] }, { 'src/': [{ 'new/': ['deep.ts'] }, 'a.ts', 'main.ts'] }, 'README.md', 'x'] },
      requests: { tree: 0, status: 1, read: 0 },
    },
    {
      name: 'add of a path already in the tree replaces its node',
      open: [],
      batches: [[['add', './src/main.ts']]],
      tree: { './': [{ 'docs/': ['a.md'] }, { 'src/': ['main.ts'] }, 'README.md', 'x'] },
      requests: { tree: 0, status: 1, read: 0 },
    },
    {
      name: 'add of a folder: it is a folder, and the listing brings what it held before the watcher saw it',
      open: [],
      listed: [entry('./lib', 'directory'), entry('./lib/early.ts')],
      batches: [[['add', 'lib', true]]],
      tree: { './': [{ 'docs/': ['a.md'] }, { 'lib/': ['early.ts'] }, { 'src/': ['main.ts'] }, 'README.md', 'x'] },
      requests: { tree: 1, status: 2, read: 0 },
    },
    {
      name: 'add below a file: three batches within 500 ms cause one full refresh',
      open: [],
      batches: [[['add', 'x/y.ts']], [['add', 'x/z.ts']], [['add', './x/w/v.ts']]],
      tree: { './': [{ 'docs/': ['a.md'] }, { 'src/': ['main.ts'] }, 'README.md', 'x'] },
      requests: { tree: 1, status: 4, read: 0 },
    },
    {
      name: 'unlink of a file removes it and closes its tab; unlink of a folder closes no tab',
      open: ['./docs/a.md', 'src/main.ts'],
      batches: [
        [
          ['unlink', 'docs/a.md'],
          ['unlink', 'src', true],
        ],
      ],
      tree: { './': [{ 'docs/': [] }, 'README.md', 'x'] },
      tabs: [['src/main.ts', 'main']],
      requests: { tree: 0, status: 1, read: 0 },
    },
    {
      name: 'unlink of an open file with unsaved edits keeps its tab and the edits, to be saved again',
      open: ['docs/a.md'],
      edit: 'my edit',
      batches: [[['unlink', 'docs/a.md']]],
      tree: { './': [{ 'docs/': [] }, { 'src/': ['main.ts'] }, 'README.md', 'x'] },
      tabs: [['docs/a.md', 'my edit']],
      requests: { tree: 0, status: 1, read: 0 },
    },
    {
      name: 'change of an open, unmodified file reloads its text',
      open: ['./src/main.ts'],
      disk: { 'src/main.ts': 'changed outside' },
      batches: [[['change', 'src/main.ts']]],
      tree: null,
      tabs: [['./src/main.ts', 'changed outside']],
      requests: { tree: 0, status: 1, read: 1 },
    },
    {
      name: 'change of an open file with unsaved edits is ignored',
      open: ['src/main.ts'],
      edit: 'my edit',
      disk: { 'src/main.ts': 'changed outside' },
      batches: [[['change', 'src/main.ts']]],
      tree: null,
      tabs: [['src/main.ts', 'my edit']],
      requests: { tree: 0, status: 1, read: 0 },
    },
    {
      name: 'change of a file 1500 ms after the store saved it is the save echo',
      open: ['src/main.ts'],
      savedMsAgo: 1500,
      disk: { 'src/main.ts': 'changed outside' },
      batches: [[['change', 'src/main.ts']]],
      tree: null,
      tabs: [['src/main.ts', 'main']],
      requests: { tree: 0, status: 1, read: 0 },
    },
    {
      name: 'change of a file 2500 ms after the store saved it is reloaded',
      open: ['src/main.ts'],
      savedMsAgo: 2500,
      disk: { 'src/main.ts': 'changed outside' },
      batches: [[['change', 'src/main.ts']]],
      tree: null,
      tabs: [['src/main.ts', 'changed outside']],
      requests: { tree: 0, status: 1, read: 1 },
    },
    {
      name: 'paths that are empty, absolute or climb out are skipped',
      open: [],
      batches: [
        [
          ['add', ''],
          ['add', '/etc/passwd'],
          ['add', '../outside.txt'],
          ['add', 'src/../../up.txt'],
          ['unlink', '/x'],
        ],
      ],
      tree: null,
      requests: { tree: 0, status: 1, read: 0 },
    },
  ] as const)('$name', async (row) => {
    const c = row as typeof row & {
      edit?: string;
      disk?: Record<string, string>;
      savedMsAgo?: number;
      tabs?: string[][];
      listed?: FileTreeEntry[];
    };
    listed = c.listed ?? [];
    for (const path of c.open) await store.openFile('p', path);
    if (c.savedMsAgo !== undefined) {
      await store.saveFile('p', c.open[0]!);
      await vi.advanceTimersByTimeAsync(c.savedMsAgo);
    }
    if (c.edit !== undefined) store.updateFileContent(c.open[0]!, c.edit);
    Object.assign(disk, c.disk ?? {});
    fetches.requests.length = 0;
    const before = store.fileTree;

    for (const batch of c.batches) {
      deliver(...(batch as unknown as Array<[FileChangeEvent['type'], string, boolean?]>));
      await vi.advanceTimersByTimeAsync(200);
    }
    await vi.advanceTimersByTimeAsync(600);

    if (c.tree === null) expect(store.fileTree).toBe(before);
    else expect(shape(store.fileTree!)).toEqual(c.tree);
    if (c.tabs) expect(store.openFiles.map((f) => [f.path, f.content])).toEqual(c.tabs);
    expect({ tree: requestsTo('/tree'), status: requestsTo('/status'), read: requestsTo('/read') }).toEqual(c.requests);
  });

  it('a batch before the first tree is loaded changes nothing and refreshes nothing', async () => {
    store.fileTree = null;
    deliver(['add', 'new.ts'], ['change', '.git/HEAD'], ['add', 'x/y']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(store.fileTree).toBeNull();
    expect(fetches.requests).toEqual([]);
  });

  it('a reload whose read returns after the user typed keeps the typed text', async () => {
    const file = await store.openFile('p', 'src/main.ts');
    let release!: () => void;
    fetches.reply(async (req) => {
      if (new URL(req.url).pathname.endsWith('/read')) await new Promise<void>((r) => (release = r));
      return { body: answer(new URL(req.url)) };
    });
    disk['src/main.ts'] = 'changed outside';
    deliver(['change', 'src/main.ts']);
    await vi.advanceTimersByTimeAsync(0);
    store.updateFileContent('src/main.ts', 'typed meanwhile');
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect([file.content, file.originalContent, file.isModified]).toEqual(['typed meanwhile', 'main', true]);
  });

  it('views of the tree follow the changes: nodes change through the reactive tree', () => {
    const src = store.fileTree!.children!.find((n) => n.name === 'src')!;
    const names = computed(() => src.children!.map((n) => n.name));
    const top = computed(() => store.fileTree!.children!.length);
    expect([names.value, top.value]).toEqual([['main.ts'], 4]);
    deliver(['add', 'src/b.ts'], ['add', 'c.md']);
    expect([names.value, top.value]).toEqual([['b.ts', 'main.ts'], 5]);
  });
});

describe('watching', () => {
  it('a new init subscribes again and replaces the callback; reset stops watching', async () => {
    await store.init('q');
    await vi.advanceTimersByTimeAsync(0);
    expect(fileWatcher.callbacks.size).toBe(1);
    expect(h.sent.map((m) => JSON.parse(m))).toEqual([
      { type: 'subscribe', projectId: 'p' },
      { type: 'unsubscribe', projectId: 'p' },
      { type: 'subscribe', projectId: 'q' },
    ]);
    store.reset();
    expect([store.isWatching, fileWatcher.callbacks.size, fileWatcher.currentProjectId]).toEqual([false, 0, null]);
  });

  it('an imported folder is watched in its folder below the home directory, inside the shell', async () => {
    (window as { __ZELVO__?: unknown }).__ZELVO__ = {};
    const global = useGlobalStore();
    global.currentOwner = { ...LOCAL_OWNER };
    global.currentRepository = { path: 'local:container://c-42', name: 'imported', isGitRepo: true, environmentId: 'c-42' };
    await store.init('c-42');
    await vi.advanceTimersByTimeAsync(0);
    expect(h.watched).toEqual(['/home/me/Quorvel/c-42', '/home/me/Quorvel/c-42/.git']);
    expect(console.log).toHaveBeenCalledWith('[CodeStore] File watcher started for:', 'c-42', '(local)');
  });
});
