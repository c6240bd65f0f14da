// The editing pane mounted with the real stores over a recorded service: terminals handed back from
// pop-out windows, Markdown links, the JSON viewer's flag and its switch to text and back, a failed
// save, and what unmounting removes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Notify, Quasar } from 'quasar';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordingFetch } from '../../tests/unit/services/recordingFetch';
import { useGlobalStore } from '../../app/stores/global';
import { useCodeModuleStore } from './codeStore';
import { provideCodeSessions } from '../sharedSessions';
import CodeMain from './CodeMain.vue';
import { DiffViewer, JsonTableViewer, MarkdownRichEditor } from './pane/paneViews';

type Handler = (event: { payload: unknown }) => void;
const shell = vi.hoisted(() => ({
  handlers: [] as Handler[],
  unlisten: vi.fn(),
  openExternal: vi.fn(async (_url: string) => undefined),
  // Resolves the listen call; a test may hold it back.
  gate: Promise.resolve(),
}));
vi.mock('@zelvo/api/shell/index', () => ({ open: shell.openExternal }));
// The pane loads its views when it first shows them; here they are the views themselves, at once.
vi.mock('./pane/paneViews', async () => ({
  SourceCodeEditor: (await import('./SourceCodeEditor.vue')).default,
  MarkdownRichEditor: (await import('../../editors/markdown-editor/MarkdownRichEditor.vue')).default,
  ImageViewer: (await import('../../editors/viewers/ImageViewer.vue')).default,
  JsonTableViewer: (await import('../../editors/viewers/JsonTableViewer.vue')).default,
  SqliteViewer: (await import('../../editors/viewers/SqliteViewer.vue')).default,
  DiffViewer: (await import('../../editors/viewers/DiffViewer.vue')).default,
  TerminalPane: (await import('../terminal/panes/TerminalPane.vue')).default,
  preloadSourceCodeEditor: () => undefined,
}));
const notices = vi.hoisted(() => ({ notifyFailure: vi.fn(), notifySuccess: vi.fn() }));
vi.mock('./notices', () => notices);
vi.mock('@zelvo/api/event', () => ({
  listen: async (_name: string, handler: Handler) => {
    await shell.gate;
    shell.handlers.push(handler);
    return shell.unlisten;
  },
}));

const ENV = 'env-1';
const JSON_FILES: Record<string, string> = {
  'data.json': '[{"a": 1}]\n',
  'package.json': '{"name": "app"}\n',
};
let fetches: RecordingFetch;
let store: ReturnType<typeof useCodeModuleStore>;
let wrapper: VueWrapper | undefined;

beforeEach(async () => {
  setActivePinia(createPinia());
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  fetches = installRecordingFetch((req) => {
    const path = new URL(req.url).searchParams.get('path') ?? '';
    return { body: { content: path.endsWith('.json') ? (JSON_FILES[path] ?? '[]') : `text of ${path}` } };
  });
  shell.handlers.length = 0;
  shell.unlisten.mockClear();
  shell.gate = Promise.resolve();
  Object.assign(window, { __ZELVO__: {} });
  store = useCodeModuleStore();
  // As the code module does when it is registered: its terminal panes reach it through this.
  provideCodeSessions(() => useCodeModuleStore());
  useGlobalStore().currentRepository = { path: ENV, name: 'repo', isGitRepo: true, environmentId: ENV };
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = undefined;
  delete (window as { __ZELVO__?: unknown }).__ZELVO__;
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

async function mountPane(): Promise<VueWrapper> {
  wrapper = mount(CodeMain, {
    global: {
      plugins: [[Quasar, { plugins: { Notify } }]],
      stubs: { SourceCodeEditor: true, MarkdownRichEditor: true, JsonTableViewer: true, ImageViewer: true, SqliteViewer: true },
    },
  });
  await flushPromises();
  return wrapper;
}

describe('terminals handed back by their windows', () => {
  it.each([
    [
      { tmuxSessionId: 'sess-1', environmentId: ENV, name: 'Back' },
      { on: true, tmux: 'sess-1', name: 'Back' },
    ],
    [
      { tmuxSessionId: 'sess-1', name: 'Back' },
      { on: false, tmux: null, name: 'Terminal' },
    ],
    [{ environmentId: ENV }, { on: false, tmux: null, name: 'Terminal' }],
    [null, { on: false, tmux: null, name: 'Terminal' }],
  ])('the event %o gives the split %o', async (payload, split) => {
    await mountPane();
    expect(shell.handlers).toHaveLength(1);
    shell.handlers[0]!({ payload });
    await flushPromises();
    expect({ on: store.splitViewEnabled, tmux: store.splitTerminalTmuxId, name: store.splitTerminalName }).toEqual(split);
    expect(console.log).toHaveBeenCalledWith('[CodeMain] Received terminal-pop-back event:', payload);
  });

  it('stops listening when unmounted, also when the listener arrives after that', async () => {
    await mountPane();
    wrapper!.unmount();
    wrapper = undefined;
    expect(shell.unlisten).toHaveBeenCalledTimes(1);

    let open!: () => void;
    shell.gate = new Promise((resolve) => (open = resolve));
    await mountPane();
    wrapper!.unmount();
    wrapper = undefined;
    open();
    await flushPromises();
    expect(shell.unlisten).toHaveBeenCalledTimes(2);
  });

  it('does not listen outside the shell', async () => {
    delete (window as { __ZELVO__?: unknown }).__ZELVO__;
    await mountPane();
    expect(shell.handlers).toEqual([]);
  });
});

describe('the answers to the editors', () => {
  it("follows file links from the active Markdown file, external links through the shell's opener, anchors by scrolling", async () => {
    await store.openFile(ENV, 'docs/x/a.md');
    const pane = await mountPane();
    const editor = pane.findComponent(MarkdownRichEditor);
    editor.vm.$emit('linkClick', '../b.md', 'file');
    await flushPromises();
    expect(store.activeFilePath).toBe('docs/b.md');
    expect(store.activeFile?.content).toBe('text of docs/b.md');

    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    pane.findComponent(MarkdownRichEditor).vm.$emit('linkClick', 'https://example.com/', 'external');
    await flushPromises();
    expect([shell.openExternal.mock.calls, opened.mock.calls]).toEqual([[['https://example.com/']], []]);

    const heading = document.body.appendChild(Object.assign(document.createElement('h2'), { id: 'usage' }));
    heading.scrollIntoView = vi.fn();
    pane.findComponent(MarkdownRichEditor).vm.$emit('linkClick', '#usage', 'anchor');
    expect(heading.scrollIntoView).toHaveBeenCalledWith({ behavior: 'smooth', block: 'start' });
    heading.remove();
  });

  it("sets the JSON file's modified flag from its viewer, which keeps its edits while another tab is shown", async () => {
    await store.openFile(ENV, 'data.json');
    const pane = await mountPane();
    const viewer = pane.findComponent(JsonTableViewer);
    const hidden = () => (viewer.attributes('style') ?? '').includes('display: none');
    viewer.vm.$emit('modified', true);
    expect(store.activeFile?.isModified).toBe(true);

    await store.openFile(ENV, 'a.ts');
    await flushPromises();
    expect([viewer.exists(), hidden(), pane.findAllComponents(JsonTableViewer).length]).toEqual([true, true, 1]);
    store.setActiveFile('data.json');
    await flushPromises();
    expect([pane.findComponent(JsonTableViewer).vm === viewer.vm, hidden()]).toEqual([true, false]);

    viewer.vm.$emit('modified', false);
    expect(store.activeFile?.isModified).toBe(false);
    // Saved and left: nothing is kept.
    store.setActiveFile('a.ts');
    await flushPromises();
    expect(pane.findAllComponents(JsonTableViewer)).toHaveLength(0);
  });

  it('opens a JSON array in the table and anything else in the code editor; the table hands its edits to the text and back', async () => {
    const editorOf = (pane: VueWrapper) => pane.findComponent({ name: 'SourceCodeEditor' });
    await store.openFile(ENV, 'package.json');
    const pane = await mountPane();
    expect([pane.findComponent(JsonTableViewer).exists(), editorOf(pane).props('language')]).toEqual([false, 'json']);
    // Saved as an array, it stays in the code editor.
    editorOf(pane).vm.$emit('change', '[1]');
    await store.saveFile(ENV, 'package.json');
    await flushPromises();
    expect([pane.findComponent(JsonTableViewer).exists(), pane.find('[aria-label="Show as Table"]').exists()]).toEqual([
      false,
      true,
    ]);

    await store.openFile(ENV, 'data.json');
    await flushPromises();
    const viewer = pane.findComponent(JsonTableViewer);
    expect([viewer.props('unsaved'), editorOf(pane).exists()]).toEqual([undefined, false]);
    viewer.vm.$emit('modified', true);
    viewer.vm.$emit('showText', '[{"a": 2}]\n');
    await flushPromises();
    expect([pane.findComponent(JsonTableViewer).exists(), editorOf(pane).props('content')]).toEqual([false, '[{"a": 2}]\n']);
    expect(store.activeFile?.isModified).toBe(true);

    await pane.get('[aria-label="Show as Table"]').trigger('click');
    await flushPromises();
    const again = pane.findComponent(JsonTableViewer);
    expect(again.props('unsaved')).toEqual({ text: '[{"a": 2}]\n', saved: '[{"a": 1}]\n' });
    again.vm.$emit('saved', '[{"a": 3}]\n');
    again.vm.$emit('modified', false);
    expect([store.activeFile?.content, store.activeFile?.originalContent, store.activeFile?.isModified]).toEqual([
      '[{"a": 3}]\n',
      '[{"a": 3}]\n',
      false,
    ]);
    again.vm.$emit('showText', undefined);
    await flushPromises();
    expect([editorOf(pane).props('content'), store.activeFile?.isModified]).toEqual(['[{"a": 3}]\n', false]);

    // Text that is no array stays text, and says why.
    editorOf(pane).vm.$emit('change', '[{"a": 3},');
    await pane.get('[aria-label="Show as Table"]').trigger('click');
    await flushPromises();
    expect(pane.findComponent(JsonTableViewer).exists()).toBe(false);
    expect(notices.notifyFailure).toHaveBeenCalledWith(expect.stringContaining('The text is not valid JSON: '));
  });

  it('a failed save leaves the file modified, with the text in the store and in a notification', async () => {
    await store.openFile(ENV, 'a.ts');
    const pane = await mountPane();
    const editor = pane.findComponent({ name: 'SourceCodeEditor' });
    editor.vm.$emit('change', 'typed');
    fetches.reply(() => ({ status: 507, body: { error: 'No space left' } }));
    editor.vm.$emit('save');
    await flushPromises();
    expect([store.activeFile?.isModified, store.activeFile?.content, store.error]).toEqual([true, 'typed', 'No space left']);
    expect(notices.notifyFailure).toHaveBeenCalledWith('Failed to save "a.ts": No space left');
  });
});

describe('changes and diffs', () => {
  const changed = (path: string) => store.gitStatus.set(path, { path, status: 'M', staged: false });
  const diffRequests = () => fetches.requests.filter((r) => r.url.includes('/diff'));

  it('the changes button of a changed file fetches its diff, then shows it; hiding fetches nothing', async () => {
    await store.openFile(ENV, 'src/a.ts');
    const pane = await mountPane();
    expect(pane.find('[aria-label="Show Changes"]').exists()).toBe(false);
    changed('src/a.ts');
    fetches.reply((req) => ({ body: req.url.includes('/diff') ? { diff: '+added' } : {} }));
    await flushPromises();
    await pane.get('[aria-label="Show Changes"]').trigger('click');
    await flushPromises();
    expect(diffRequests().map((r) => new URL(r.url).searchParams.get('file'))).toEqual(['src/a.ts']);
    expect([store.showChangesView, pane.findComponent(DiffViewer).find('.diff-line--addition').text()]).toEqual([
      true,
      expect.stringContaining('added'),
    ]);
    expect(pane.findComponent({ name: 'SourceCodeEditor' }).exists()).toBe(false);

    await pane.get('[aria-label="Hide Changes"]').trigger('click');
    await flushPromises();
    expect([store.showChangesView, diffRequests().length]).toEqual([false, 1]);
    expect(pane.findComponent({ name: 'SourceCodeEditor' }).exists()).toBe(true);
  });

  it('with the changes shown, another active file brings its own diff', async () => {
    await store.openFile(ENV, 'src/a.ts');
    await store.openFile(ENV, 'src/b.ts');
    await store.openFile(ENV, 'src/a.ts');
    changed('src/a.ts');
    changed('src/b.ts');
    fetches.reply((req) => ({
      body: req.url.includes('/diff') ? { diff: `+in ${new URL(req.url).searchParams.get('file')}` } : {},
    }));
    const pane = await mountPane();
    await pane.get('[aria-label="Show Changes"]').trigger('click');
    await flushPromises();
    await store.openFile(ENV, 'src/b.ts');
    await flushPromises();
    expect(diffRequests().map((r) => new URL(r.url).searchParams.get('file'))).toEqual(['src/a.ts', 'src/b.ts']);
    expect([store.showChangesView, pane.findComponent(DiffViewer).find('.diff-line--addition').text()]).toEqual([
      true,
      expect.stringContaining('in src/b.ts'),
    ]);
  });

  it('a Markdown file shows its changes under "Changes" or its commit, and closes them', async () => {
    await store.openFile(ENV, 'README.md');
    changed('README.md');
    const pane = await mountPane();
    fetches.reply(() => ({ body: { diff: '-old' } }));
    pane.findComponent(MarkdownRichEditor).vm.$emit('showChanges');
    await flushPromises();
    expect(pane.text()).toContain('Changes');
    store.currentDiffCommit = '0123456789abcdef';
    await flushPromises();
    expect(pane.text()).toContain('Commit 0123456');
    await pane.get('[aria-label="Close Changes View"]').trigger('click');
    await flushPromises();
    expect([store.showChangesView, pane.findComponent(MarkdownRichEditor).exists()]).toEqual([false, true]);
  });

  it.each([
    ['0123456789abcdef', 'Commit 0123456', '0123456'],
    [undefined, 'Working Changes', 'changes'],
  ])('a diff tab with commit %s reads "%s" over its diff, labelled %s in the strip', async (commitHash, title, label) => {
    store.openDiffTab({ path: 'src/a.ts', diff: '+line', commitHash });
    const pane = await mountPane();
    expect(pane.get('.diff-tab-view__bar').text()).toContain(`src/a.ts${title}`);
    expect(pane.findComponent(DiffViewer).props('diffContent')).toBe('+line');
    expect(pane.get('[data-tab-kind="diff"]').text()).toContain(`a.ts${label}`);
  });
});

describe('unmounting', () => {
  it('removes the page listeners it added and cancels the pending auto-save', async () => {
    vi.useFakeTimers();
    const added: Array<[EventTarget, string, unknown]> = [];
    const removed: Array<[EventTarget, string, unknown]> = [];
    for (const target of [window, document]) {
      const add = target.addEventListener.bind(target);
      const remove = target.removeEventListener.bind(target);
      vi.spyOn(target, 'addEventListener').mockImplementation((type, listener, options) => {
        added.push([target, type, listener]);
        add(type, listener, options);
      });
      vi.spyOn(target, 'removeEventListener').mockImplementation((type, listener, options) => {
        removed.push([target, type, listener]);
        remove(type, listener, options);
      });
    }
    await store.openFile(ENV, 'a.ts');
    const pane = await mountPane();
    const mine = added.filter(([, type]) => ['visibilitychange', 'blur', 'beforeunload'].includes(type));
    expect(mine.map(([target, type]) => [target === window ? 'window' : 'document', type])).toEqual([
      ['document', 'visibilitychange'],
      ['window', 'blur'],
      ['window', 'beforeunload'],
    ]);
    pane.findComponent({ name: 'SourceCodeEditor' }).vm.$emit('change', 'typed');
    fetches.requests.length = 0;
    pane.unmount();
    wrapper = undefined;
    for (const entry of mine) expect(removed).toContainEqual(entry);
    await vi.advanceTimersByTimeAsync(5000);
    expect(fetches.requests).toEqual([]);
    vi.useRealTimers();
  });
});
