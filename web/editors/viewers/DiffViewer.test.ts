// The diff viewer with the real code store, against the real workspace service and a real git
// working copy: numbering, the comment gutter and box, and the comment requests it makes.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { useGlobalStore } from '../../app/stores/global';
import { useCodeModuleStore } from '../../modules/code/codeStore';
import type { RepositoryEntry } from '../../app/stores/global';
import { installRecordingFetch, type RecordedRequest, type RecordingFetch } from '../../tests/unit/services/recordingFetch';
import DiffViewer from './DiffViewer.vue';
import { diffReviewKey } from './diffReview';
import { codeDiffReview } from '../../modules/code/git/codeDiffReview';
import { serviceAvailable, startViewerService, until, type ViewerService } from './testing/viewerService';

vi.mock('../../services/config', async (original) =>
  (await import('./testing/viewerService')).pointedAtService(await original<object>()),
);

const FILE = 'src/app.ts';
const ACTIVE = `./${FILE}`;
const START = ['line 1', 'line 2', 'line 3', 'line 4', 'line 5', 'line 6', 'line 7', 'line 8'];
// The second commit changes line 3; the working copy then replaces line 6 with two lines.
const SECOND = START.map((l) => (l === 'line 3' ? 'line three' : l));
const WORKING = SECOND.flatMap((l) => (l === 'line 6' ? ['<b>bold</b>', '-- dashes'] : [l]));

let svc: ViewerService;
let secondCommit: string;
let fetches: RecordingFetch;
// Runs before a request goes on to the service; a test may hold it there.
let beforeSend: (req: RecordedRequest) => void | Promise<void> = () => {};
let pinia: Pinia;
let wrapper: VueWrapper | undefined;

function git(...args: string[]): string {
  const env = {
    ...process.env,
    HOME: svc.service.home,
    GIT_AUTHOR_NAME: 'Ada',
    GIT_AUTHOR_EMAIL: 'ada@example.com',
    GIT_COMMITTER_NAME: 'Ada',
    GIT_COMMITTER_EMAIL: 'ada@example.com',
  };
  return execFileSync('git', ['-c', 'init.defaultBranch=main', ...args], { cwd: svc.root, env, encoding: 'utf8' }).trim();
}

function writeFile(lines: string[]): void {
  fs.mkdirSync(path.dirname(svc.file(FILE)), { recursive: true });
  fs.writeFileSync(svc.file(FILE), lines.join('\n') + '\n');
}

const store = () => useCodeModuleStore(pinia);

function mountDiff(props: Record<string, unknown> = {}): VueWrapper {
  // Hosted as the code pane hosts it: the comments go through the code store.
  const provide = { [diffReviewKey as symbol]: codeDiffReview() };
  wrapper = mount(DiffViewer, { props, attachTo: document.body, global: { plugins: [Quasar, pinia], provide } });
  return wrapper;
}

// Shows the working changes of the file as the editing pane does, and waits for its comments.
async function showWorkingDiff(): Promise<VueWrapper> {
  store().activeFilePath = ACTIVE;
  await store().fetchFileDiff(svc.projectId, FILE);
  const w = mountDiff();
  await until(() => expect(store().isLoadingComments).toBe(false));
  await flushPromises();
  return w;
}

// A line as "type|old|new|content", from what is drawn.
function rows(w: VueWrapper): string[] {
  return w.findAll('.diff-line').map((row) => {
    const type = /diff-line--(\w+)/.exec(row.classes().join(' '))![1];
    const cell = (c: string) => row.get(c).text();
    return `${type}|${cell('.diff-line__num--old')}|${cell('.diff-line__num--new')}|${cell('.diff-line__content')}`;
  });
}

const rowIndex = (w: VueWrapper, content: string) => w.findAll('.diff-line__content').findIndex((c) => c.text() === content);
const gutter = (w: VueWrapper, content: string) =>
  w.get(`.diff-line[data-line="${rowIndex(w, content)}"] button.diff-line__gutter`);
const boxAt = (w: VueWrapper) => w.findAll('[data-box]').map((b) => Number(b.attributes('data-box')));
const threadBodies = (w: VueWrapper, content: string) =>
  w.findAll(`[data-thread="${rowIndex(w, content)}"] .comment-item__body`).map((b) => b.text());

async function submit(area: ReturnType<VueWrapper['get']>, text: string): Promise<void> {
  await area.setValue(text);
  await area.trigger('keydown', { key: 'Enter', ctrlKey: true });
  await flushPromises();
}

const commentRequests = () =>
  fetches.requests
    .filter((r) => r.url.includes('/comments') && r.method !== 'GET')
    .map((r) => ({
      method: r.method,
      path: new URL(r.url).pathname,
      query: Object.fromEntries(new URL(r.url).searchParams),
      body: r.body,
    }));

async function serviceComments(commit?: string): Promise<Record<string, unknown>[]> {
  const q = new URLSearchParams({ path: FILE, ...(commit ? { commit } : {}) });
  const answer = await fetch(`${svc.url}/git/${svc.projectId}/comments/file?${q}`);
  return ((await answer.json()) as { comments: Record<string, unknown>[] }).comments;
}

describe('DiffViewer without a review', () => {
  it('shows the plain lines of the given text, takes no comments and has no diff of its own', async () => {
    const plain = (props: Record<string, unknown>) =>
      mount(DiffViewer, { props, attachTo: document.body, global: { plugins: [Quasar] } });
    const given = plain({ diffContent: '@@ -1,2 +1,2 @@\n-old\n+new\n same\n' });
    expect(given.findAll('.diff-line__content').map((c) => c.text())).toEqual(['@@ -1,2 +1,2 @@', 'old', 'new', 'same']);
    expect(given.findAll('button.diff-line__gutter')).toHaveLength(0);
    given.unmount();

    const own = plain({});
    expect(own.text()).toContain('No changes to show');
    own.unmount();
  });
});

describe.skipIf(!serviceAvailable())('DiffViewer', { timeout: 240_000 }, () => {
  beforeAll(async () => {
    svc = await startViewerService('diffs');
    writeFile(START);
    git('init', '-q');
    git('add', '-A');
    git('commit', '-q', '-m', 'Start');
    writeFile(SECOND);
    git('commit', '-q', '-am', 'Second');
    secondCommit = git('rev-parse', 'HEAD');
    writeFile(WORKING);
    for (const level of ['log', 'info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  }, 60_000);

  afterAll(async () => {
    vi.restoreAllMocks();
    await svc?.service.stop();
  });

  beforeEach(async () => {
    const realFetch = globalThis.fetch;
    beforeSend = () => {};
    fetches = installRecordingFetch(async (req) => {
      await beforeSend(req);
      const answer = await realFetch(req.url, req.init);
      return { status: answer.status, text: await answer.text() };
    });
    pinia = createPinia();
    setActivePinia(pinia);
    useGlobalStore(pinia).currentRepository = {
      path: svc.projectId,
      name: 'diffs',
      isGitRepo: true,
      environmentId: svc.projectId,
    } as RepositoryEntry;
    // Every test starts without comments.
    for (const c of await serviceComments()) {
      if (!c.parentId)
        await realFetch(`${svc.url}/git/${svc.projectId}/comments/${String(c.id)}?type=file&target=${FILE}`, {
          method: 'DELETE',
        });
    }
    fetches.requests.length = 0;
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    vi.unstubAllGlobals();
  });

  it('numbers the working diff of the real file and draws its text as text', async () => {
    const w = await showWorkingDiff();
    expect(rows(w).slice(4)).toEqual([
      'hunk|||@@ -3,6 +3,7 @@ line 2',
      'context|3|3|line three',
      'context|4|4|line 4',
      'context|5|5|line 5',
      'deletion|6||line 6',
      'addition||6|<b>bold</b>',
      'addition||7|-- dashes',
      'context|7|8|line 7',
      'context|8|9|line 8',
    ]);
    expect(w.find('.diff-line__content b').exists()).toBe(false);
    // Header and hunk lines have no comment gutter.
    expect(w.findAll('.diff-line').map((r) => r.find('button.diff-line__gutter').exists())).toEqual([
      false,
      false,
      false,
      false,
      false,
      true,
      true,
      true,
      true,
      true,
      true,
      true,
      true,
    ]);
    const comments = fetches.requests.filter((r) => r.method === 'GET' && r.url.includes('/comments/file'));
    expect(comments.map((r) => Object.fromEntries(new URL(r.url).searchParams))).toEqual([{ path: ACTIVE }]);
  });

  it.each([
    ['without a diff text, while the diff loads', undefined, true, 'Loading diff...'],
    ['without a diff text, with no current diff', undefined, false, 'No changes to show'],
    ['with an empty diff text', '', false, 'No changes to show'],
    ['with a diff text, while the store loads another diff', '@@ -1 +1 @@\n-a\n+b', true, '@@ -1 +1 @@'],
  ])('%s', async (_name, diffContent, loading, shown) => {
    store().isLoadingDiff = loading;
    const w = mountDiff(diffContent === undefined ? {} : { diffContent });
    await flushPromises();
    expect(w.text()).toContain(shown);
  });

  it.each([
    ['an added line', '<b>bold</b>', 6, 'addition', ['line 6', '<b>bold</b>', '-- dashes']],
    ['a removed line', 'line 6', 6, 'deletion', ['line 5', 'line 6', '<b>bold</b>']],
    ['a context line', 'line 7', 8, 'context', ['-- dashes', 'line 7', 'line 8']],
  ] as const)(
    'a comment on %s is sent with its key, type and context, and lands on that line',
    async (_name, content, key, type, context) => {
      const w = await showWorkingDiff();
      await gutter(w, content).trigger('click');
      const area = w.get('[data-box] textarea');
      expect([boxAt(w), area.attributes('placeholder')]).toEqual([[rowIndex(w, content)], 'Write a comment...']);
      await submit(area, '  Why <i>this</i>?  ');
      await until(() => expect(boxAt(w)).toEqual([]));

      expect(commentRequests()).toEqual([
        {
          method: 'POST',
          path: `/git/${svc.projectId}/comments/file`,
          query: {},
          body: { path: ACTIVE, lineNumber: key, lineType: type, contextLines: context, body: 'Why <i>this</i>?' },
        },
      ]);
      expect(threadBodies(w, content)).toEqual(['Why <i>this</i>?']);
      expect(w.find('.comment-item__body i').exists()).toBe(false);
      expect(gutter(w, content).classes()).toContain('diff-line__gutter--commented');
      expect((await serviceComments()).map((c) => [c.lineNumber, c.lineType, c.body])).toEqual([[key, type, 'Why <i>this</i>?']]);

      // Shown again on the same line once the diff is opened anew.
      w.unmount();
      const again = await showWorkingDiff();
      expect(threadBodies(again, content)).toEqual(['Why <i>this</i>?']);
    },
  );

  it('moves the box to another line, and closes it on a second click of its own line', async () => {
    const w = await showWorkingDiff();
    await gutter(w, 'line 4').trigger('click');
    await gutter(w, 'line 8').trigger('click');
    expect([boxAt(w), store().activeCommentInput]).toEqual([[rowIndex(w, 'line 8')], { lineNumber: 9, lineType: 'context' }]);
    await gutter(w, 'line 8').trigger('click');
    expect([boxAt(w), store().activeCommentInput]).toEqual([[], null]);
    await gutter(w, 'line 4').trigger('click');
    await w.get('[data-box] .q-btn').trigger('click'); // Cancel
    expect([boxAt(w), store().activeCommentInput]).toEqual([[], null]);
  });

  it('sends a reply, an edit and a deletion for the active file, and draws what the service answered', async () => {
    const w = await showWorkingDiff();
    await gutter(w, 'line 5').trigger('click');
    await submit(w.get('[data-box] textarea'), 'First');
    await until(() => expect(threadBodies(w, 'line 5')).toEqual(['First']));
    const [first] = await serviceComments();
    fetches.requests.length = 0;

    await w.get(`[data-comment="${first!.id}"] .comment-item__action`).trigger('click'); // Reply
    await submit(w.get('textarea[placeholder="Write a reply..."]'), 'A reply');
    await until(() => expect(threadBodies(w, 'line 5')).toEqual(['First', 'A reply']));
    const reply = (await serviceComments()).find((c) => c.parentId === first!.id)!;

    await w.findAll(`[data-comment="${reply.id}"] .comment-item__action`)[0]!.trigger('click'); // Edit
    expect(store().editingCommentId).toBe(reply.id);
    await submit(w.get(`[data-comment="${reply.id}"] textarea`), 'Edited reply');
    await until(() => expect(threadBodies(w, 'line 5')).toEqual(['First', 'Edited reply']));
    expect(store().editingCommentId).toBe(null);

    await w.get(`[data-comment="${first!.id}"] .comment-item__action--delete`).trigger('click');
    await until(() => expect(w.find('[data-thread]').exists()).toBe(false));

    const base = `/git/${svc.projectId}/comments`;
    expect(commentRequests()).toEqual([
      {
        method: 'POST',
        path: `${base}/file`,
        query: {},
        body: { path: ACTIVE, lineNumber: 5, lineType: 'context', contextLines: [], body: 'A reply', parentId: first!.id },
      },
      { method: 'PUT', path: `${base}/${reply.id}`, query: {}, body: { body: 'Edited reply', type: 'file', target: ACTIVE } },
      { method: 'DELETE', path: `${base}/${first!.id}`, query: { type: 'file', target: ACTIVE }, body: undefined },
    ]);
    expect(await serviceComments()).toEqual([]);
  });

  it('a comment on a commit diff carries the commit, and shows only on that diff', async () => {
    store().activeFilePath = ACTIVE;
    await store().fetchCommitFileDiff(svc.projectId, secondCommit, FILE);
    const w = mountDiff();
    await until(() => expect(rowIndex(w, 'line three')).toBeGreaterThan(0));
    // "line 4" is context line 4 of the commit's diff and of the working diff alike.
    await gutter(w, 'line 4').trigger('click');
    await submit(w.get('[data-box] textarea'), 'On the commit');
    await until(() => expect(threadBodies(w, 'line 4')).toEqual(['On the commit']));
    expect(commentRequests()[0]!.body).toMatchObject({ commit: secondCommit, lineNumber: 4, lineType: 'context' });
    expect((await serviceComments(secondCommit)).map((c) => c.body)).toEqual(['On the commit']);

    // The working changes of the same file hold no comment until their own list has come.
    let release!: () => void;
    beforeSend = (req) => (req.url.includes('/comments/file') ? new Promise<void>((r) => (release = r)) : undefined);
    await store().fetchFileDiff(svc.projectId, FILE);
    await until(() => expect(release).toBeTypeOf('function'));
    await flushPromises();
    expect([
      store().fileComments.length,
      w.findAll('[data-thread]').length,
      w.findAll('.diff-line__gutter--commented').length,
    ]).toEqual([1, 0, 0]);
    release();
    await until(() => expect(store().isLoadingComments).toBe(false));
    expect(w.findAll('[data-thread]')).toHaveLength(0);
  });

  it.each([
    ['in a diff tab, with no active file', () => (store().activeFilePath = null)],
    ['without an environment', () => (useGlobalStore(pinia).currentRepository = null)],
  ])('%s, a comment is not sent and its box stays open with the text', async (_name, take) => {
    const w = await showWorkingDiff();
    await gutter(w, 'line 5').trigger('click');
    await submit(w.get('[data-box] textarea'), 'Kept');
    await until(() => expect(threadBodies(w, 'line 5')).toEqual(['Kept']));
    fetches.requests.length = 0;

    take();
    if (store().activeFilePath === null) w.setProps({ diffContent: store().currentFileDiff! });
    await flushPromises();
    await gutter(w, 'line 4').trigger('click');
    await submit(w.get('[data-box] textarea'), 'Not sent');
    await flushPromises();
    expect(commentRequests()).toEqual([]);
    expect([boxAt(w), (w.get('[data-box] textarea').element as HTMLTextAreaElement).value]).toEqual([
      [rowIndex(w, 'line 4')],
      'Not sent',
    ]);
    // With no active file, the comments in the store are another file's: none is drawn.
    if (store().activeFilePath === null)
      expect([w.findAll('[data-thread]').length, w.findAll('.diff-line__gutter--commented').length]).toEqual([0, 0]);
  });

  it("in a diff tab, comments are about the tab's own file and commit, whatever the store shows", async () => {
    // The store's last diff is the working one of the file, and no file is active.
    await store().fetchFileDiff(svc.projectId, FILE);
    const working = store().currentFileDiff!;
    await store().fetchCommitFileDiff(svc.projectId, secondCommit, FILE);
    const ofCommit = store().currentFileDiff!;
    await store().fetchFileDiff(svc.projectId, FILE);
    store().activeFilePath = null;
    for (const c of await serviceComments(secondCommit)) {
      if (!c.parentId)
        await fetch(`${svc.url}/git/${svc.projectId}/comments/${String(c.id)}?type=file&target=${FILE}`, { method: 'DELETE' });
    }
    fetches.requests.length = 0;

    const w = mountDiff({ diffContent: ofCommit, subject: { path: FILE, commit: secondCommit } });
    await until(() => expect(rowIndex(w, 'line three')).toBeGreaterThan(0));
    await gutter(w, 'line 4').trigger('click');
    await submit(w.get('[data-box] textarea'), 'On the commit, from its tab');
    await until(() => expect(threadBodies(w, 'line 4')).toEqual(['On the commit, from its tab']));
    const reads = fetches.requests.filter((r) => r.method === 'GET' && r.url.includes('/comments/file'));
    expect(reads.map((r) => Object.fromEntries(new URL(r.url).searchParams))).toEqual([{ path: FILE, commit: secondCommit }]);
    const [posted] = await serviceComments(secondCommit);
    await w.get(`[data-comment="${posted!.id}"] .comment-item__action`).trigger('click'); // Reply
    await submit(w.get('textarea[placeholder="Write a reply..."]'), 'A reply in the tab');
    await until(() => expect(threadBodies(w, 'line 4')).toEqual(['On the commit, from its tab', 'A reply in the tab']));
    expect(
      commentRequests().map(
        (r) => [r.body as Record<string, unknown>].map(({ path, commit, body }) => ({ path, commit, body }))[0],
      ),
    ).toEqual([
      { path: FILE, commit: secondCommit, body: 'On the commit, from its tab' },
      { path: FILE, commit: secondCommit, body: 'A reply in the tab' },
    ]);

    // Another tab, of the working changes: its own list, without the commit's comments.
    await w.setProps({ diffContent: working, subject: { path: FILE, commit: null } });
    await until(() => expect(store().isLoadingComments).toBe(false));
    await flushPromises();
    expect(w.findAll('[data-thread]')).toHaveLength(0);
    await gutter(w, 'line 5').trigger('click');
    await submit(w.get('[data-box] textarea'), 'On the working changes');
    await until(() => expect(threadBodies(w, 'line 5')).toEqual(['On the working changes']));
    expect((commentRequests().at(-1)!.body as Record<string, unknown>).commit).toBeUndefined();
    expect((await serviceComments()).map((c) => c.body)).toEqual(['On the working changes']);
  });

  it('a refused comment keeps its box open with the text', async () => {
    const w = await showWorkingDiff();
    await gutter(w, 'line 5').trigger('click');
    // The service refuses a body over 64 KiB.
    await submit(w.get('[data-box] textarea'), 'x'.repeat(70_000));
    const kept = () => (w.get('[data-box] textarea').element as HTMLTextAreaElement).value.length;
    await until(() => expect(kept()).toBe(70_000));
    expect([commentRequests().length, boxAt(w)]).toEqual([1, [rowIndex(w, 'line 5')]]);
    expect(await serviceComments()).toEqual([]);
  });
});
