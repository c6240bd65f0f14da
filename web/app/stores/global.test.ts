import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { nextTick } from 'vue';
import type { RepositoryEntry } from './selectionTypes';
import { freshHost } from '../../modules/host/testing/freshHost';
import { installRecordingFetch } from '../../tests/unit/services/recordingFetch';

// The settings table in memory; the file client stays real, over a recording fetch.
vi.mock('../../services', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  ...(await import('../../modules/host/testing/memorySettings')),
}));

type Settings = typeof import('../../modules/host/testing/memorySettings');
type Host = typeof import('../../modules/host');
let settings: Settings;
let host: Host;
let storeModule: typeof import('./global');

beforeEach(async () => {
  host = await freshHost();
  settings = (await import('../../services')) as unknown as Settings;
  settings.reset();
  storeModule = await import('./global');
  setActivePinia(createPinia());
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** A store after `init`, with the settings table seeded first. */
async function startStore(seed: Record<string, unknown> = {}) {
  settings.seed(seed);
  const store = storeModule.useGlobalStore();
  await store.init();
  return store;
}

const uiWrites = () => settings.writes.filter((w) => 'moduleUiStates' in w && Object.keys(w).length === 1);
const flush = async () => {
  await nextTick();
  await Promise.resolve();
};

describe('selection', () => {
  it('empties project, repository and branch when the owner changes and writes the six keys in one transaction', async () => {
    const store = await startStore();
    store.currentProject = { id: 'p', name: 'P' };
    store.availableProjects = [{ id: 'p', name: 'P' }];
    store.currentRepository = { path: 'o/r', name: 'r', isGitRepo: true };
    store.availableRepositories = [{ path: 'o/r', name: 'r' }];
    store.currentBranch = { name: 'main' };
    store.availableBranches = [{ name: 'main' }];

    store.setOwner({ id: 'u1', login: 'me', name: 'Me', type: 'user' });
    await flush();

    expect([store.currentProject, store.currentRepository, store.currentBranch]).toEqual([null, null, null]);
    expect([store.availableProjects, store.availableRepositories, store.availableBranches]).toEqual([[], [], []]);
    expect(settings.writes).toEqual([
      {
        currentOwnerId: 'u1',
        currentProjectId: null,
        currentRepositoryPath: null,
        currentBranchName: null,
        topBarCollapsed: false,
        moduleUiStates: {},
      },
    ]);
  });

  it('writes nothing before init', async () => {
    const store = storeModule.useGlobalStore();
    store.setOwner({ id: 'u1', login: 'me', name: 'Me', type: 'user' });
    store.toggleTopBar();
    store.setLeftDrawerOpen(false);
    await flush();
    expect(settings.writes).toEqual([]);
  });

  it.each([
    { remoteUrl: undefined, fetch: false, publish: true },
    { remoteUrl: null, fetch: true, publish: true },
    { remoteUrl: '', fetch: true, publish: true },
    { remoteUrl: 'https://github.com/o/r.git', fetch: true, publish: false },
  ])('derives canFetch $fetch and canPublish $publish from remoteUrl $remoteUrl', async ({ remoteUrl, fetch, publish }) => {
    const store = await startStore();
    const repository: RepositoryEntry = { path: 'o/r', name: 'r', isGitRepo: true };
    if (remoteUrl !== undefined) repository.remoteUrl = remoteUrl;
    store.currentRepository = repository;
    expect([store.hasRepository, store.canFetch, store.canPublish]).toEqual([true, fetch, publish]);
  });
});

describe('restoring the persisted selection', () => {
  it('restores All Owners as soon as the owner list is filled, although the list lacks it', async () => {
    const store = await startStore({ currentOwnerId: '__all_owners__' });
    expect(store._persistedOwnerId).toBe('__all_owners__');
    store.availableOwners = [];
    await flush();
    expect(store.currentOwner).toBeNull();
    store.availableOwners = [{ id: 'u1', login: 'me', name: 'Me', type: 'user' }];
    await flush();
    expect(store.currentOwner).toEqual(storeModule.ALL_OWNERS);
    expect(store._persistedOwnerId).toBeNull();
    // A restored value is set directly, without persisting.
    expect(settings.writes).toEqual([]);
  });

  it('keeps a persisted id that is not found for the next change of the list', async () => {
    const store = await startStore({ currentProjectId: 'p2', currentBranchName: 'dev' });
    store.availableProjects = [{ id: 'p1', name: 'One' }];
    store.availableBranches = [{ name: 'main' }];
    await flush();
    expect([store.currentProject, store.currentBranch]).toEqual([null, null]);
    store.availableProjects = [
      { id: 'p1', name: 'One' },
      { id: 'p2', name: 'Two' },
    ];
    store.availableBranches = [{ name: 'main' }, { name: 'dev' }];
    await flush();
    expect(store.currentProject?.name).toBe('Two');
    expect(store.currentBranch?.name).toBe('dev');
  });

  it.each([
    { name: 'by path', persisted: 'me/app', found: 'app' },
    { name: 'by name for an older "~/Quorvel/" path', persisted: '~/Quorvel/app', found: 'app' },
    { name: 'not at all for another path', persisted: '~/elsewhere/app', found: undefined },
  ])('finds the persisted repository $name', async ({ persisted, found }) => {
    const store = await startStore({ currentRepositoryPath: persisted });
    store.availableRepositories = [
      { path: 'me/other', name: 'other' },
      { path: 'me/app', name: 'app' },
    ];
    await flush();
    expect(store.currentRepository?.name).toBe(found);
    expect(store._persistedRepositoryPath).toBe(found ? null : persisted);
  });
});

describe('module panel state', () => {
  it.each([
    {
      name: 'moduleUiStates wins over the older keys',
      seed: {
        moduleUiStates: { code: { leftPanelOpen: true, rightPanelOpen: false, rightPanelWidth: 400 } },
        leftPanelOpen: false,
      },
      code: { leftPanelOpen: true, rightPanelOpen: false, rightPanelWidth: 400 },
    },
    {
      name: 'an older leftPanelOpen false alone migrates to the code module',
      seed: { leftPanelOpen: false },
      code: { leftPanelOpen: false, rightPanelOpen: true, rightPanelWidth: 320 },
    },
    {
      name: 'all three older keys migrate',
      seed: { leftPanelOpen: true, rightPanelOpen: false, rightPanelWidth: 450 },
      code: { leftPanelOpen: true, rightPanelOpen: false, rightPanelWidth: 450 },
    },
  ])('$name', async ({ seed, code }) => {
    await host.registerModule({ id: 'code', name: '<Code>' });
    const store = await startStore(seed);
    expect(store.moduleUiStates.code).toEqual(code);
    expect([store.leftPanelOpen, store.rightPanelOpen, store.rightPanelWidth]).toEqual([
      code.leftPanelOpen,
      code.rightPanelOpen,
      code.rightPanelWidth,
    ]);
    // The older keys stay; the next save writes moduleUiStates.
    store.toggleLeftPanel();
    await flush();
    expect(settings.stored('moduleUiStates')).toEqual({ code: { ...code, leftPanelOpen: !code.leftPanelOpen } });
    for (const key of ['leftPanelOpen', 'rightPanelOpen', 'rightPanelWidth'].filter((k) => k in seed)) {
      expect(settings.stored(key)).toEqual((seed as Record<string, unknown>)[key]);
    }
  });

  it('writes the last of a burst of width changes 5 s after it; opening a panel writes at once and cancels it', async () => {
    vi.useFakeTimers();
    await host.registerModule({ id: 'code', name: '<Code>' });
    const store = await startStore();

    for (const width of [330, 340, 350]) {
      store.setRightDrawerWidth(width);
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(uiWrites()).toEqual([]);
    await vi.advanceTimersByTimeAsync(3999);
    expect(uiWrites()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(uiWrites()).toEqual([
      { moduleUiStates: { code: { leftPanelOpen: true, rightPanelOpen: true, rightPanelWidth: 350 } } },
    ]);

    settings.writes.length = 0;
    store.setRightDrawerWidth(500);
    store.setModuleContextTab('code', 'history');
    store.setLeftDrawerOpen(false);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(uiWrites()).toEqual([
      { moduleUiStates: { code: { leftPanelOpen: false, rightPanelOpen: true, rightPanelWidth: 500, contextTab: 'history' } } },
    ]);
  });

  it('sends panel changes to an open overlay and keeps the display while the module switches under it', async () => {
    await host.registerModule({ id: 'code', name: '<Code>' });
    await host.registerModule({ id: 'browser', name: 'Browser' });
    await host.registerModule({ id: 'terminal', name: 'Terminal', renderMode: 'overlay' });
    const store = await startStore({
      moduleUiStates: {
        code: { leftPanelOpen: true, rightPanelOpen: true, rightPanelWidth: 320 },
        browser: { leftPanelOpen: false, rightPanelOpen: false, rightPanelWidth: 500 },
      },
    });

    await host.toggleOverlay('terminal');
    await flush();
    store.setRightDrawerOpen(false);
    expect(store.moduleUiStates.terminal.rightPanelOpen).toBe(false);
    expect(store.moduleUiStates.code.rightPanelOpen).toBe(true);

    await host.setActiveModule('browser');
    await flush();
    expect([store.leftPanelOpen, store.rightPanelOpen]).toEqual([true, false]);

    await host.closeOverlay('terminal');
    await flush();
    expect([store.leftPanelOpen, store.rightPanelOpen, store.rightPanelWidth]).toEqual([false, false, 500]);
  });

  it('with no module and no overlay, a toggle changes only the display and writes nothing', async () => {
    const store = await startStore();
    store.toggleLeftPanel();
    store.setRightDrawerWidth(400);
    await flush();
    expect(store.leftPanelOpen).toBe(false);
    expect(store.moduleUiStates).toEqual({});
    expect(settings.writes).toEqual([]);
  });
});

describe('repository switch', () => {
  const repoA: RepositoryEntry = {
    path: 'me/a',
    name: 'a',
    isGitRepo: true,
    remoteUrl: 'https://github.com/me/a.git',
    environmentId: 'env-a',
  };
  const repoB: RepositoryEntry = {
    path: 'me/b',
    name: 'b',
    isGitRepo: true,
    remoteUrl: 'https://github.com/me/b.git',
    environmentId: 'env-b',
  };

  // The switch reaches the module stores only through what the registered modules declare.
  beforeEach(async () => {
    const { codeModule } = await import('../../modules/code/codeModule');
    const { terminalModule } = await import('../../modules/terminal/terminalModule');
    const { browserModule } = await import('../../modules/browser/browserModule');
    await host.registerModules([codeModule, terminalModule, browserModule]);
  });

  async function modules() {
    const { useCodeModuleStore } = await import('../../modules/code/codeStore');
    const { useTerminalStore } = await import('../../modules/terminal/terminalStore');
    const { useBrowserStore } = await import('../../modules/browser/browserStore');
    return { code: useCodeModuleStore(), terminal: useTerminalStore(), browser: useBrowserStore() };
  }

  const savedCodeState = {
    openFiles: ['x.ts'],
    activeFile: 'x.ts',
    expandedDirs: { './src': true },
    splitTerminalTmuxId: null,
    splitTerminalName: 'Terminal',
    splitViewEnabled: false,
    contextTab: 'history',
    drawerTerminalIds: ['term-1'],
    activeDrawerTerminalId: 'term-1',
  };

  it('saves the old repository state, loads the new one, and empties the stores for null', async () => {
    const reads = installRecordingFetch(() => ({ body: { content: 'export {};\n' } }));
    settings.seed({
      'repo:me/b:code:state': savedCodeState,
      'repo:me/b:browser:state': { tabs: [{ url: 'https://b.example/', title: 'B' }], activeTabIndex: 0 },
    });
    const store = await startStore();
    const { code, terminal, browser } = await modules();
    store.currentRepository = repoA;
    store.currentBranch = { name: 'main' };
    code.contextTab = 'file';
    code.expandedDirs = { './lib': true };
    terminal.layoutMode = 'tiled';

    await store.setRepository(repoB);
    expect(settings.stored('repo:me/a:code:state')).toEqual({
      openFiles: [],
      activeFile: null,
      expandedDirs: { './lib': true },
      splitTerminalTmuxId: null,
      splitTerminalName: 'Terminal',
      splitViewEnabled: false,
      contextTab: 'file',
      drawerTerminalIds: [],
      activeDrawerTerminalId: null,
    });
    expect(settings.stored('repo:me/a:terminal:state')).toEqual({
      tabs: [],
      layoutMode: 'tiled',
      splitDirection: 'horizontal',
      mainTerminalSide: 'left',
    });
    expect(settings.stored('repo:me/a:browser:state')).toEqual({ tabs: [], activeTabIndex: -1 });
    // The code state of B is restored in B's environment.
    expect(reads.requests.map((r) => new URL(r.url).pathname + new URL(r.url).search)).toEqual(['/files/env-b/read?path=x.ts']);
    expect(code.exportRepoState()).toEqual(savedCodeState);
    // The terminal layout is the page's: a repository's saved record is not applied.
    expect(terminal.layoutMode).toBe('tiled');
    expect(browser.exportRepoState()).toEqual({ tabs: [{ url: 'https://b.example/', title: 'B' }], activeTabIndex: 0 });
    expect(store.currentBranch).toBeNull();
    expect(settings.stored('currentRepositoryPath')).toBe('me/b');

    await store.setRepository(null);
    expect(code.openFiles).toEqual([]);
    expect([code.contextTab, code.drawerTerminalIds, code.expandedDirs]).toEqual(['terminals', [], {}]);
    expect(browser.tabs).toEqual([]);
    expect(settings.stored('currentRepositoryPath')).toBeNull();
  });

  it('runs quick successive switches one after another, each saving under the repository it leaves', async () => {
    const store = await startStore();
    const { code } = await modules();
    store.currentRepository = repoA;
    code.contextTab = 'history';

    const first = store.setRepository(repoB);
    const second = store.setRepository(null);
    await Promise.all([first, second]);

    expect(settings.stored('repo:me/a:code:state')).toMatchObject({ contextTab: 'history' });
    // B was left by the second switch with what B had loaded (nothing saved for it before).
    expect(settings.stored('repo:me/b:code:state')).toMatchObject({ contextTab: 'terminals', openFiles: [] });
    expect(store.currentRepository).toBeNull();
  });

  describe('with modified tabs', () => {
    type Answer = import('../../modules/code/unsavedPrompt').UnsavedAnswer;

    // Repository A with x.ts open and typed into; the service answers writes with `write`.
    async function typedIntoA(answer: Answer, write: () => { status?: number; body?: unknown } = () => ({ body: {} })) {
      const fetches = installRecordingFetch((req) => (req.url.includes('/write') ? write() : { body: { content: 'x\n' } }));
      setActivePinia(createPinia());
      const store = await startStore();
      const { code } = await modules();
      store.currentRepository = repoA;
      await code.openFile('env-a', 'x.ts');
      code.updateFileContent('x.ts', 'typed\n');
      const prompt = { asked: [] as string[][], failures: [] as string[][] };
      (await import('../../modules/code/unsavedPrompt')).setUnsavedPrompt({
        ask: async (paths) => {
          prompt.asked.push(paths);
          return answer;
        },
        saveFailed: (path, message) => prompt.failures.push([path, message]),
      });
      const writes = () => fetches.requests.filter((r) => r.url.includes('/write')).map((r) => [new URL(r.url).pathname, r.body]);
      return { store, code, prompt, writes };
    }

    it("asks before the switch: Cancel or a failed save keeps the repository and the text, Don't Save writes nothing", async () => {
      const cases: Array<{ answer: Answer; fails?: boolean; switched: boolean; written: boolean }> = [
        { answer: 'cancel', switched: false, written: false },
        { answer: 'save', fails: true, switched: false, written: true },
        { answer: 'save', switched: true, written: true },
        { answer: 'discard', switched: true, written: false },
      ];
      for (const { answer, fails, switched, written } of cases) {
        const name = `${answer}${fails ? ' failing' : ''}`;
        settings.reset();
        const { store, code, prompt, writes } = await typedIntoA(answer, () =>
          fails ? { status: 500, body: { error: 'No space left on device' } } : { body: {} },
        );
        expect(await store.setRepository(repoB), name).toBe(switched);
        expect(prompt.asked, name).toEqual([['x.ts']]);
        expect(writes(), name).toEqual(written ? [['/files/env-a/write', { path: 'x.ts', content: 'typed\n' }]] : []);
        expect(prompt.failures, name).toEqual(fails ? [['x.ts', 'No space left on device']] : []);
        expect(store.currentRepository, name).toEqual(switched ? repoB : repoA);
        // Nothing of A is saved or replaced while A stays.
        expect(settings.stored('repo:me/a:code:state') !== undefined, name).toBe(switched);
        if (!switched)
          expect(
            code.openFiles.map((f) => [f.path, f.content, f.isModified]),
            name,
          ).toEqual([['x.ts', 'typed\n', true]]);
      }
    });

    it('asks before an owner change leaves the repository; re-choosing the same repository asks nothing', async () => {
      const { store, code, prompt, writes } = await typedIntoA('cancel');
      expect(await store.setRepository({ ...repoA })).toBe(true);
      expect(prompt.asked).toEqual([]);

      expect(await store.setOwner({ id: 'u1', login: 'me', name: 'Me', type: 'user' })).toBe(false);
      expect([store.currentOwner, store.currentRepository]).toEqual([null, repoA]);
      expect(code.openFiles[0]!.content).toBe('typed\n');
      expect(prompt.asked).toEqual([['x.ts']]);
      expect(writes()).toEqual([]);
    });
  });

  it('goes on with the switch when saving fails', async () => {
    const store = await startStore();
    store.currentRepository = repoA;
    settings.failures.write = true;
    await store.setRepository(repoB);
    expect(store.currentRepository).toEqual(repoB);
    expect(console.error).toHaveBeenCalledWith('[GlobalStore] Failed to save repo state:', expect.any(Error));
  });
});
