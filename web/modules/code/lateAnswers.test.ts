// Answers that come back out of order, and settings writes that must land in order.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordedRequest, type RecordingFetch } from '../../tests/unit/services/recordingFetch';
import { useCodeModuleStore } from './codeStore';

vi.mock('../../services/shellWatcher', () => ({
  fileWatcher: { subscribe: async () => undefined, unsubscribe: () => undefined, onFileChange: () => () => undefined },
}));

let fetches: RecordingFetch;
let store: ReturnType<typeof useCodeModuleStore>;
// Requests held back until the test lets them through.
let held: Array<{ req: RecordedRequest; release: () => void }>;
let hold: (req: RecordedRequest) => boolean;

function answer(req: RecordedRequest) {
  const url = new URL(req.url);
  if (url.pathname.endsWith('/db/query')) return { rows: [] };
  if (url.pathname.endsWith('/diff')) return { diff: `diff of ${url.searchParams.get('file')}` };
  if (url.pathname.endsWith('/status'))
    return { staged: [], unstaged: [{ path: `${url.pathname.split('/')[2]}.ts`, status: 'M' }], untracked: [] };
  if (url.pathname.endsWith('/tree')) return { entries: [] };
  if (url.pathname.endsWith('/submodules')) return { submodules: [] };
  return {};
}

const settle = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  setActivePinia(createPinia());
  held = [];
  hold = () => false;
  fetches = installRecordingFetch(async (req) => {
    if (hold(req)) await new Promise<void>((release) => held.push({ req, release }));
    return { body: answer(req) };
  });
  store = useCodeModuleStore();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

describe('late answers', () => {
  it('the diff of the file chosen last stays, whichever answer comes back first', async () => {
    hold = (req) => req.url.includes('file=a.ts');
    const first = store.fetchFileDiff('p', 'a.ts');
    await settle();
    await store.fetchFileDiff('p', 'b.ts');
    held[0]!.release();
    await first;
    expect([store.currentFileDiff, store.isLoadingDiff]).toEqual(['diff of b.ts', false]);
  });

  it('a status asked for the project left behind is not shown for the next one', async () => {
    await store.init('one');
    hold = (req) => req.url.endsWith('/git/one/status');
    const late = store.refreshGitStatus('one');
    await settle();
    hold = () => false;
    await store.init('two');
    held[0]!.release();
    await late;
    expect([...store.gitStatus.keys()]).toEqual(['two.ts']);
  });

  it('init asks for the listing while the settings are read, and uses it once they are applied', async () => {
    hold = (req) => req.url.endsWith('/db/query');
    const init = store.init('p');
    await settle();
    expect(fetches.requests.filter((r) => r.url.includes('/files/p/tree'))).toHaveLength(1);
    expect(store.fileTree).toBeNull();
    held.forEach((h) => h.release());
    await init;
    expect([store.fileTree?.path, store.isInitialized, store.error]).toEqual(['.', true, null]);
  });

  it('init asks for the git status and the submodules with the listing, and shows the status once the tree is in', async () => {
    hold = (req) => req.url.includes('/files/p/tree');
    const init = store.init('p');
    await settle();
    const asked = (part: string) => fetches.requests.filter((r) => new URL(r.url).pathname === `/git/p/${part}`).length;
    expect([asked('status'), asked('submodules')]).toEqual([1, 1]);
    expect([store.fileTree, store.gitStatus.size]).toEqual([null, 0]);
    held.forEach((h) => h.release());
    await init;
    expect([store.fileTree?.path, [...store.gitStatus.keys()], store.isInitialized]).toEqual(['.', ['p.ts'], true]);
  });

  it("a status refreshed while init waits for the listing is not replaced by init's older answer", async () => {
    hold = (req) => req.url.includes('/files/p/tree') || req.url.endsWith('/git/p/status');
    const init = store.init('p');
    await settle();
    const [tree, olderStatus] = held;
    hold = () => false;
    fetches.reply(async (req) => ({
      body: req.url.endsWith('/status') ? { staged: [], unstaged: [{ path: 'newer.ts', status: 'M' }] } : answer(req),
    }));
    await store.refreshGitStatus('p');
    tree!.release();
    olderStatus!.release();
    await init;
    expect([...store.gitStatus.keys()]).toEqual(['newer.ts']);
  });

  it('a listing that fails while the settings are read is reported as the failed init, once they are in', async () => {
    hold = (req) => req.url.endsWith('/db/query');
    fetches.reply(async (req) => {
      if (hold(req)) await new Promise<void>((release) => held.push({ req, release }));
      return req.url.includes('/tree') ? { status: 500, body: { error: 'disk gone' } } : { body: answer(req) };
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const init = store.init('p');
    await settle();
    await settle();
    expect(store.error).toBeNull();
    held.forEach((h) => h.release());
    await init;
    expect([store.fileTree, store.isInitialized, store.isLoadingTree, store.error]).toEqual([null, false, false, 'disk gone']);
  });

  it('each awaited status refresh shows its own answer, unless a newer one is already shown', async () => {
    await store.init('one');
    hold = (req) => req.url.endsWith('/status');
    const refresh = async (release: number) => {
      held[release]!.release();
      await settle();
      const shown = store.gitStatus.size;
      store.gitStatus = new Map();
      return shown;
    };
    void store.refreshGitStatus('one');
    void store.refreshGitStatus('one');
    await settle();
    // In the order they were sent: each is shown.
    expect([await refresh(0), await refresh(1)]).toEqual([1, 1]);
    void store.refreshGitStatus('one');
    void store.refreshGitStatus('one');
    await settle();
    // The older answer comes after the newer one was shown: it is dropped.
    expect([await refresh(3), await refresh(2)]).toEqual([1, 0]);
  });
});

describe('settings writes', () => {
  it('writes of one key go out one after another, so the last value set is stored', async () => {
    await store.init('p');
    hold = (req) => req.url.endsWith('/db/execute');
    store.toggleDirectory('./a');
    store.toggleDirectory('./b');
    store.toggleDirectory('./a');
    await settle();
    // One write at a time: the next goes out once the one before it has landed.
    expect(held).toHaveLength(1);
    held[0]!.release();
    await vi.waitFor(() => expect(held).toHaveLength(2));
    held[1]!.release();
    await vi.waitFor(() => expect(held).toHaveLength(3));
    held[2]!.release();
    const values = fetches.requests
      .filter((r) => r.url.endsWith('/db/execute'))
      .map((r) => JSON.parse((r.body as { params: string[] }).params[1]!));
    expect(values).toEqual([{ './a': true }, { './a': true, './b': true }, { './a': false, './b': true }]);
  });

  it("init reads a project's tabs once the writes of them made on leaving it have landed", async () => {
    await store.init('p');
    await store.openFile('p', './a.ts');
    await settle();
    // Leaving p writes its tabs; those writes are held.
    hold = (req) => req.url.endsWith('/db/execute');
    await store.init('q');
    const writes = held.length;
    expect(writes).toBeGreaterThan(0);
    hold = (req) => req.url.endsWith('/db/execute') || req.url.endsWith('/db/query');
    const back = store.init('p');
    await settle();
    const reads = () => held.filter((h) => h.req.url.endsWith('/db/query'));
    expect(reads()).toHaveLength(0);
    hold = (req) => req.url.endsWith('/db/query');
    held.forEach((h) => h.release());
    await vi.waitFor(() => expect(reads()).toHaveLength(1));
    hold = () => false;
    held.forEach((h) => h.release());
    await back;
    expect(store.currentProjectId).toBe('p');
  });
});
