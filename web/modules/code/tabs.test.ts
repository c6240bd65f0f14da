// Which tab is selected after opening and closing file, terminal and diff tabs.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordingFetch } from '../../tests/unit/services/recordingFetch';
import { useCodeModuleStore } from './codeStore';
import { useTerminalStore } from '../terminal/terminalStore';

let fetches: RecordingFetch;
let store: ReturnType<typeof useCodeModuleStore>;

beforeEach(() => {
  setActivePinia(createPinia());
  fetches = installRecordingFetch((req) => ({ body: { content: `text of ${new URL(req.url).searchParams.get('path')}` } }));
  store = useCodeModuleStore();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

const selection = () => ({ file: store.activeFilePath, terminal: store.activeTerminalTabId, diff: store.activeDiffTabId });
const terminal = (n: number) => ({ sessionId: `term-${n}`, tmuxSessionId: `sess-${n}`, name: `Terminal ${n}` });

async function openThree() {
  for (const path of ['./a.ts', './b.ts', './c.ts']) await store.openFile('p', path);
}

describe('file tabs', () => {
  it('opening one path in both forms adds one tab and reads once', async () => {
    const first = await store.openFile('p', './src/a.ts');
    const second = await store.openFile('p', 'src/a.ts');
    expect(second).toBe(first);
    expect(store.openFiles.map((f) => [f.path, f.name, f.language, f.content])).toEqual([
      ['./src/a.ts', 'a.ts', 'typescript', 'text of ./src/a.ts'],
    ]);
    expect(fetches.requests).toHaveLength(1);
  });

  it.each([
    { name: 'the active middle tab of three', close: './b.ts', active: './b.ts', next: './c.ts' },
    { name: 'the active last tab', close: './c.ts', active: './c.ts', next: './b.ts' },
    { name: 'a tab that is not active', close: 'a.ts', active: './c.ts', next: './c.ts' },
  ])('closing $name selects the tab that took its place', async ({ close, active, next }) => {
    await openThree();
    store.setActiveFile(active);
    store.closeFile(close);
    expect(store.openFiles).toHaveLength(2);
    expect(store.activeFilePath).toBe(next);
  });

  it('closing the only tab leaves nothing selected, and closing an unknown path does nothing', async () => {
    await store.openFile('p', 'x.md');
    store.closeFile('y.md');
    expect(store.openFiles).toHaveLength(1);
    store.closeFile('./x.md');
    expect([store.openFiles, store.activeFilePath]).toEqual([[], null]);
  });

  it('database files open empty without a read', async () => {
    for (const path of ['data.sqlite', 'x.DB', 'y.sqlite3']) expect((await store.openFile('p', path)).content).toBe('');
    expect(fetches.requests).toEqual([]);
    await store.openFile('p', 'db');
    expect(fetches.requests).toHaveLength(1);
  });

  it('a JSON file marked modified with its text unchanged is not written', async () => {
    const file = await store.openFile('p', 'data.json');
    file.isModified = true;
    await store.saveFile('p', 'data.json');
    await store.saveAllFiles('p');
    expect(fetches.requests.filter((r) => r.method === 'POST')).toEqual([]);
  });
});

describe('the tab strip', () => {
  it('a file opened while a terminal tab is selected shows the file and deselects the terminal', async () => {
    store.openTerminalTab(terminal(1));
    expect(selection()).toEqual({ file: null, terminal: 'term-1', diff: null });
    await store.openFile('p', 'a.ts');
    expect(selection()).toEqual({ file: 'a.ts', terminal: null, diff: null });
    // Opening the terminal again selects its tab; no second tab is added.
    store.openTerminalTab(terminal(1));
    expect(store.terminalTabs).toHaveLength(1);
    expect(selection()).toEqual({ file: null, terminal: 'term-1', diff: null });
  });

  it.each([
    {
      name: 'with another terminal tab, that one',
      terminals: 2,
      files: 1,
      close: 'term-2',
      after: { file: null, terminal: 'term-1', diff: null },
    },
    {
      name: 'without terminal tabs, the first file',
      terminals: 1,
      files: 2,
      close: 'term-1',
      after: { file: 'f0.ts', terminal: null, diff: null },
    },
    { name: 'with neither, nothing', terminals: 1, files: 0, close: 'term-1', after: { file: null, terminal: null, diff: null } },
  ])('closing the active terminal tab selects $name', async ({ terminals, files, close, after }) => {
    for (let i = 0; i < files; i++) await store.openFile('p', `f${i}.ts`);
    for (let i = 1; i <= terminals; i++) store.openTerminalTab(terminal(i));
    store.closeTerminalTab(close);
    expect(selection()).toEqual(after);
  });

  it.each([
    { name: 'the first terminal tab', terminals: 2, files: 1, after: { file: null, terminal: 'term-1', diff: null } },
    {
      name: 'the first file without terminal tabs',
      terminals: 0,
      files: 2,
      after: { file: 'f0.ts', terminal: null, diff: null },
    },
    { name: 'nothing without either', terminals: 0, files: 0, after: { file: null, terminal: null, diff: null } },
  ])('closing the only, active diff tab selects $name', async ({ terminals, files, after }) => {
    for (let i = 0; i < files; i++) await store.openFile('p', `f${i}.ts`);
    for (let i = 1; i <= terminals; i++) store.openTerminalTab(terminal(i));
    const tab = store.openDiffTab({ path: 'src/a.ts', diff: '@@' });
    expect(tab).toMatchObject({ id: 'diff:src/a.ts:working', name: 'a.ts', type: 'diff' });
    store.closeDiffTab(tab.id);
    expect(selection()).toEqual(after);
  });

  it('a diff of one path and commit reuses its tab with the new text; closing it selects its neighbour', () => {
    store.openDiffTab({ path: 'a.ts', diff: 'one', commitHash: 'abc1234' });
    store.openDiffTab({ path: 'a.ts', diff: 'working' });
    const again = store.openDiffTab({ path: 'a.ts', diff: 'two', commitHash: 'abc1234' });
    expect(store.diffTabs.map((t) => [t.id, t.diff])).toEqual([
      ['diff:a.ts:abc1234', 'two'],
      ['diff:a.ts:working', 'working'],
    ]);
    store.closeDiffTab(again.id);
    expect(selection()).toEqual({ file: null, terminal: null, diff: 'diff:a.ts:working' });
  });
});

describe('drawer, split terminal and drag', () => {
  it('keeps the drawer list and its selection', () => {
    store.contextTab = 'file';
    for (const id of ['t1', 't2', 't3']) store.openTerminalInDrawer(id);
    store.openTerminalInDrawer('t1');
    expect([store.drawerTerminalIds, store.activeDrawerTerminalId, store.contextTab]).toEqual([
      ['t1', 't2', 't3'],
      't1',
      'terminals',
    ]);
    store.setActiveDrawerTerminal('nope');
    store.setActiveDrawerTerminal('t3');
    store.closeDrawerTerminalTab('t3');
    expect([store.drawerTerminalIds, store.activeDrawerTerminalId]).toEqual([['t1', 't2'], 't2']);
    store.closeDrawerTerminal();
    expect([store.drawerTerminalIds, store.activeDrawerTerminalId]).toEqual([[], null]);
  });

  it('attaches the split terminal to a new terminal-store session and closes it without ending the session', async () => {
    await store.attachSplitTerminal('sess-42', 'env-1', '');
    const [session] = useTerminalStore().sessions;
    expect(session).toMatchObject({ environmentId: 'env-1', name: 'Session', tmuxSessionId: 'sess-42', type: 'container' });
    expect(session!.id).toMatch(/^term-\d+-[0-9a-z]{1,9}$/);
    expect([store.splitTerminalSessionId, store.splitTerminalTmuxId, store.splitTerminalName, store.splitViewEnabled]).toEqual([
      session!.id,
      'sess-42',
      'Session',
      true,
    ]);
    store.closeSplitTerminal();
    expect([store.splitTerminalSessionId, store.splitTerminalTmuxId, store.splitTerminalName, store.splitViewEnabled]).toEqual([
      null,
      null,
      'Terminal',
      false,
    ]);
    expect(useTerminalStore().sessions).toHaveLength(1);
  });

  it('attaches the split terminal to the session the terminal store already holds for that tmux session', async () => {
    const known = useTerminalStore().createSession({ environmentId: 'env-1', name: 'Popped', tmuxSessionId: 'sess-7' });
    await store.attachSplitTerminal('sess-7', 'env-1', 'Popped');
    expect(useTerminalStore().sessions.map((s) => s.id)).toEqual([known.id]);
    expect([store.splitTerminalSessionId, store.splitTerminalTmuxId, store.splitViewEnabled]).toEqual([known.id, 'sess-7', true]);
    // Another environment's session of the same id is not taken.
    await store.attachSplitTerminal('sess-7', 'env-2', 'Other');
    expect(useTerminalStore().sessions).toHaveLength(2);
  });

  it('tracks the dragged item and the drop target', () => {
    store.startDrag({ path: './a.ts', name: 'a.ts', type: 'file' });
    store.setDropTarget('.');
    expect([store.draggingItem, store.dropTargetPath]).toEqual([{ path: './a.ts', name: 'a.ts', type: 'file' }, '.']);
    store.endDrag();
    expect([store.draggingItem, store.dropTargetPath]).toEqual([null, null]);
  });

  it('importing no state leaves no file, terminal tab or split, the terminals tab and an empty drawer', async () => {
    await store.openFile('p', 'a.ts');
    store.openTerminalTab(terminal(1));
    await store.attachSplitTerminal('sess-1', 'env', 'T');
    store.openTerminalInDrawer('t1');
    store.contextTab = 'history';
    store.expandedDirs = { './src': true };
    await store.importRepoState(null, 'other');
    expect(store.exportRepoState()).toEqual({
      openFiles: [],
      activeFile: null,
      expandedDirs: {},
      splitTerminalTmuxId: null,
      splitTerminalName: 'Terminal',
      splitViewEnabled: false,
      contextTab: 'terminals',
      drawerTerminalIds: [],
      activeDrawerTerminalId: null,
    });
    expect([store.terminalTabs, store.activeTerminalTabId]).toEqual([[], null]);
  });
});

describe('terminal sessions of the stand-in', () => {
  it('names sessions after the highest number in use and gives environment sessions a tmux id', () => {
    const terminals = useTerminalStore();
    const names = [
      terminals.createSession({ name: 'Terminal 1' }),
      terminals.createSession({ name: 'Terminal 3' }),
      terminals.createSession(),
      terminals.createSession({ repoName: 'org/api', environmentId: 'e' }),
    ].map((s) => [s.name, s.type, s.tmuxSessionId?.replace(/^sess-\d+-[0-9a-z]{1,13}$/, 'sess-…')]);
    expect(names).toEqual([
      ['Terminal 1', 'local', undefined],
      ['Terminal 3', 'local', undefined],
      ['Terminal 4', 'local', undefined],
      ['api 1', 'container', 'sess-…'],
    ]);
    expect(terminals.activeSessionId).toBe(terminals.sessions[3]!.id);
  });
});
