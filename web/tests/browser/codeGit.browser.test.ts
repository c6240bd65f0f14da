import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, onTestFinished } from 'vitest';
import type { ConsoleMessage, Page, Request } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness } from './harness';
import { inStores, makeWorkingCopy, openOnWorkingCopy, type WorkingCopy } from './codeFixture';

const shot = (page: Page, name: string) => page.screenshot({ path: join(shotsDir, `code-git-${name}.png`) });

const SIXTY = 'Make the subject of this commit exactly sixty characters long'.slice(0, 60);
const SIXTY_ONE = 'Give this commit a subject that runs to sixty-one characters.';

let h: PageHarness;
let copy: WorkingCopy;
// Requests to the service's git calls of this environment, by method and path without the prefix.
const calls: Array<{ method: string; path: string; body: unknown }> = [];
const callsTo = (method: string, pattern: RegExp) => calls.filter((c) => c.method === method && pattern.test(c.path));

beforeAll(async () => {
  h = await startPageHarness();
  copy = makeWorkingCopy(h, 'env-git');
  copy.write('src/a.ts', 'export const a = 1;\n');
  copy.write('B.md', '# B\n');
  copy.write('docs/guide.md', '# Guide\n');
  copy.git('add', '-A');
  copy.git('commit', '-q', '-m', 'Start');
  copy.write('B.md', '# B, second\n');
  copy.git('commit', '-qam', SIXTY);
  copy.write('docs/guide.md', '# Guide, second\n');
  copy.write('src/a.ts', 'export const a = 2;\n');
  copy.git('commit', '-qam', `${SIXTY_ONE}\n\nLine one\nLine two`);
  copy.write('B.md', '# B, third\n');
  copy.write('docs/guide.md', '# Guide, third\n');
  copy.git('add', '-A');
  copy.write('src/a.ts', 'export const a = 3;\n');
  h.page.on('request', (request: Request) => {
    const path = new URL(request.url()).pathname;
    if (!path.startsWith('/git/env-git/')) return;
    calls.push({ method: request.method(), path: path.slice('/git/env-git'.length), body: request.postDataJSON() });
  });
  await openOnWorkingCopy(h, copy);
});
afterAll(async () => {
  await h?.close();
});

const headerBox = () => h.page.locator('.changes-view__all');
const changedRows = () =>
  h.page.locator('.changes-view__row').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-change')));

describe('changes', () => {
  it('lists staged and unstaged files, filters them, and opens one as a working diff', async () => {
    await h.page.locator('[data-nav-tab="changes"]').click();
    await expect.poll(changedRows).toEqual(['B.md', 'docs/guide.md', 'src/a.ts']);
    expect(await h.page.locator('.changes-view__header').innerText()).toContain('3 changed files');
    expect(await headerBox().getAttribute('aria-checked')).toBe('mixed');
    expect(await h.page.locator('[data-change="docs/guide.md"]').innerText()).toMatch(/guide\.md\s+docs/);

    await h.page.locator('.changes-view__filter input').fill('SRC');
    await expect.poll(changedRows).toEqual(['src/a.ts']);
    await h.page.getByLabel('Clear filter').click();
    await expect.poll(changedRows).toHaveLength(3);
    await shot(h.page, 'changes');

    await h.page.locator('[data-change="src/a.ts"]').click();
    await expect.poll(() => inStores(h.page, 'return store.diffTabs.map((t) => t.id)')).toEqual(['diff:src/a.ts:working']);
    expect(await inStores(h.page, 'return store.diffTabs[0].diff')).toContain('+export const a = 3;');
    expect(await h.page.locator('.changes-view__row--selected').getAttribute('data-change')).toBe('src/a.ts');
  });

  it('stages the unstaged file from the half-checked box, and one file from its own box', async () => {
    await headerBox().click();
    await expect.poll(() => headerBox().getAttribute('aria-checked')).toBe('true');
    expect(callsTo('POST', /^\/stage$/).map((c) => c.body)).toEqual([{ files: ['src/a.ts'] }]);

    // A row's box stages or unstages that file alone and selects no row.
    await h.page.locator('[data-change="B.md"] .q-checkbox').click();
    await expect.poll(() => headerBox().getAttribute('aria-checked')).toBe('mixed');
    expect(callsTo('POST', /^\/unstage$/).map((c) => c.body)).toEqual([{ files: ['B.md'] }]);
    expect(await inStores(h.page, 'return store.selectedChangedFile')).toBe('src/a.ts');
    await headerBox().click();
    await expect.poll(() => headerBox().getAttribute('aria-checked')).toBe('true');
  });

  it("shows git's message when it refuses a stage or a commit, in the console line and a notification", async () => {
    // Each line as the shell's console forwarding posts it: texts as they are, anything else as JSON.
    const forwarded: string[] = [];
    const forward = async (message: ConsoleMessage) => {
      if (!message.text().startsWith('[ChangesView]')) return;
      const parts = await Promise.all(
        message.args().map((a) => a.evaluate((v) => (typeof v === 'string' ? v : JSON.stringify(v)))),
      );
      forwarded.push(parts.join(' '));
    };
    // Only this test's lines: a line of a later test could come as the page closes, with nothing to read.
    h.page.on('console', forward);
    onTestFinished(() => void h.page.off('console', forward));
    const line = (start: string) => forwarded.find((l) => l.startsWith(start)) ?? '';

    // Another program holds the index: the unstage fails and says so.
    const lock = join(copy.dir, '.git', 'index.lock');
    writeFileSync(lock, '');
    await headerBox().click();
    await h.page.locator('.q-notification').filter({ hasText: "index.lock': File exists" }).waitFor();
    await expect.poll(() => line('[ChangesView] Unstage failed:')).toContain("index.lock': File exists");
    await shot(h.page, 'refused-unstage');
    expect(await headerBox().getAttribute('aria-checked')).toBe('true');
    rmSync(lock);

    // The repository's own hook refuses the commit.
    const hook = join(copy.dir, '.git', 'hooks', 'pre-commit');
    writeFileSync(hook, '#!/bin/sh\necho "Refused by the test hook" >&2\nexit 1\n', { mode: 0o755 });
    await h.page.getByPlaceholder('Summary (required)').fill('Refused');
    await h.page.getByRole('button', { name: 'Commit to main' }).click();
    await h.page.locator('.q-notification').filter({ hasText: 'Refused by the test hook' }).waitFor();
    await expect.poll(() => line('[ChangesView] Commit failed:')).toContain('Refused by the test hook');
    rmSync(hook);
    expect(copy.git('log', '-1', '--format=%s').trim()).not.toBe('Refused');
    await h.page.getByPlaceholder('Summary (required)').fill('');
  });

  it('commits the staged files to the current branch with summary and description', async () => {
    const commit = h.page.getByRole('button', { name: 'Commit to main' });
    expect(await commit.isDisabled()).toBe(true);
    await h.page.getByPlaceholder('Summary (required)').fill('Third round');
    await h.page.getByPlaceholder('Description').fill('Every file once more');
    await commit.click();
    await h.page.getByText('No local changes').waitFor();
    expect(await h.page.locator('.changes-view__header').innerText()).toContain('0 changed files');
    expect(copy.git('log', '-1', '--format=%B').trim()).toBe('Third round\n\nEvery file once more');
    expect(await h.page.getByPlaceholder('Summary (required)').inputValue()).toBe('');
  });
});

describe('history', () => {
  const entry = (subject: string) => h.page.locator('.history-commit', { hasText: subject });

  it('lists the commits with their subjects cut at 60 characters', async () => {
    await h.page.locator('[data-nav-tab="history"]').click();
    await expect
      .poll(() => h.page.locator('.history-commit__subject').allInnerTexts())
      .toEqual(['Third round', `${SIXTY_ONE.slice(0, 57)}...`, SIXTY, 'Start']);
    expect(await entry('Start').locator('.history-commit__meta').innerText()).toMatch(/^[0-9a-f]{7}\s+by Ada\s+just now$/);
  });

  it("asks for a commit's files once however often it is opened, and opens a file's diff", async () => {
    const header = entry(SIXTY_ONE.slice(0, 57)).locator('.history-commit__header');
    await header.click();
    await entry(SIXTY_ONE.slice(0, 57)).locator('[data-file="src/a.ts"]').waitFor();
    await header.click();
    await expect.poll(() => entry(SIXTY_ONE.slice(0, 57)).locator('[data-file]').count()).toBe(0);
    await header.click();
    const opened = entry(SIXTY_ONE.slice(0, 57));
    await opened.locator('[data-file="src/a.ts"]').waitFor();
    expect(callsTo('GET', /^\/commit\/[0-9a-f]+\/files$/)).toHaveLength(1);
    expect(await opened.locator('.history-commit__body').innerText()).toBe('Line one\nLine two');
    expect(await opened.locator('[data-file] .ellipsis').allInnerTexts()).toEqual(['docs/guide.md', 'src/a.ts']);

    await opened.locator('[data-file="docs/guide.md"]').click();
    const hash = await opened.getAttribute('data-commit');
    await expect.poll(() => inStores(h.page, 'return store.diffTabs.map((t) => t.id)')).toContain(`diff:docs/guide.md:${hash}`);
  });

  it("takes comments on the lines of a commit's diff opened from the history, for that commit", async () => {
    const hash = (await entry(SIXTY_ONE.slice(0, 57)).getAttribute('data-commit'))!;
    const viewer = h.page.locator('.diff-viewer');
    await viewer.locator('.diff-line--addition').first().waitFor();
    await viewer.locator('.diff-line--addition').first().locator('button.diff-line__gutter').click();
    const box = h.page.getByPlaceholder('Write a comment...');
    await box.fill('Why a second guide?');
    await box.press('Control+Enter');
    await viewer.locator('.comment-item__body', { hasText: 'Why a second guide?' }).waitFor();
    expect(callsTo('POST', /^\/comments\/file$/).map((c) => c.body)).toEqual([
      {
        path: 'docs/guide.md',
        commit: hash,
        lineNumber: 1,
        lineType: 'addition',
        contextLines: ['# Guide', '# Guide, second'],
        body: 'Why a second guide?',
      },
    ]);
    await shot(h.page, 'history-diff-comment');

    // The working changes of the same file, in a tab of their own, do not hold it; its own tab does.
    copy.write('docs/guide.md', '# Guide, fourth\n');
    await h.page.locator('[data-nav-tab="changes"]').click();
    await h.page.locator('[data-change="docs/guide.md"]').click();
    await expect.poll(() => inStores(h.page, 'return store.activeDiffTab?.id')).toBe('diff:docs/guide.md:working');
    await expect.poll(() => viewer.locator('.diff-line--addition').count()).toBeGreaterThan(0);
    expect(await viewer.locator('.comment-item').count()).toBe(0);
    await h.page.locator('[data-nav-tab="history"]').click();
    await inStores(h.page, 'store.activeDiffTabId = arg', `diff:docs/guide.md:${hash}`);
    await viewer.locator('.comment-item__body', { hasText: 'Why a second guide?' }).waitFor();
  });

  it('posts, replies to, edits and deletes commit comments, shows their text as text, and gives a refused text back', async () => {
    const commit = entry(SIXTY_ONE.slice(0, 57));
    const hash = (await commit.getAttribute('data-commit'))!;
    await commit.locator('.history-comments__header').click();
    await expect.poll(() => commit.locator('.history-comments__header').innerText()).toContain('Comments (0)');
    await commit.getByRole('button', { name: 'Add comment' }).click();
    const box = commit.getByPlaceholder('Add a comment...');
    await box.fill('<b>bold</b> & <img src=x onerror=alert(1)>\nsecond line');
    await box.press('Control+Enter');
    const top = commit.locator('.comment-item').first();
    await top.waitFor();
    expect(await top.locator('.comment-item__body').innerText()).toBe('<b>bold</b> & <img src=x onerror=alert(1)>\nsecond line');
    expect(await top.locator('.comment-item__body b, .comment-item__body img').count()).toBe(0);
    expect(await commit.locator('.history-comments__header').innerText()).toContain('Comments (1)');
    expect(await commit.locator('.history-commit__count').innerText()).toMatch(/\b1$/);

    await top.hover();
    await top.getByRole('button', { name: 'Reply' }).click();
    const replyBox = commit.getByPlaceholder('Write a reply...');
    await replyBox.fill('A reply');
    await replyBox.press('Control+Enter');
    const reply = commit.locator('.comment-thread__replies .comment-item');
    await reply.waitFor();
    const topId = await top.getAttribute('data-comment');
    expect(callsTo('POST', new RegExp(`^/comments/commit/${hash}$`)).map((c) => c.body)).toEqual([
      { body: '<b>bold</b> & <img src=x onerror=alert(1)>\nsecond line' },
      { body: 'A reply', parentId: topId },
    ]);
    await reply.hover();
    expect(await reply.getByRole('button').allInnerTexts()).toEqual(['Edit', 'Delete']);
    expect(await commit.locator('.history-comments__header').innerText()).toContain('Comments (2)');

    await top.hover();
    await top.getByRole('button', { name: 'Edit' }).click();
    const editBox = commit.getByPlaceholder('Edit comment...');
    expect(await editBox.inputValue()).toBe('<b>bold</b> & <img src=x onerror=alert(1)>\nsecond line');
    await editBox.fill('Plainly put');
    await editBox.press('Control+Enter');
    await expect.poll(() => top.locator('.comment-item__body').innerText()).toBe('Plainly put');
    expect(await top.locator('.comment-item__header').innerText()).toContain('(edited)');
    expect(callsTo('PUT', /^\/comments\//).map((c) => [c.path, c.body])).toEqual([
      [`/comments/${topId}`, expect.objectContaining({ body: 'Plainly put', type: 'commit', target: hash })],
    ]);
    expect(await inStores(h.page, 'return store.editingCommentId')).toBe(null);
    await shot(h.page, 'history-comments');

    // The service refuses: the notice says why and the text stays in its box.
    const refuse = (url: URL) => url.pathname.startsWith('/git/env-git/comments/');
    await h.page.route(refuse, (route) =>
      ['POST', 'PUT', 'DELETE'].includes(route.request().method())
        ? route.fulfill({ status: 500, json: { error: 'comments are closed' } })
        : route.fallback(),
    );
    await commit.getByRole('button', { name: 'Add comment' }).click();
    await box.fill('Keep me');
    await box.press('Control+Enter');
    await h.page.locator('.q-notification__message', { hasText: 'Failed to post comment: comments are closed' }).waitFor();
    expect(await box.inputValue()).toBe('Keep me');
    await top.hover();
    await top.getByRole('button', { name: 'Edit' }).click();
    await editBox.fill('Keep this edit');
    await editBox.press('Control+Enter');
    await h.page.locator('.q-notification__message', { hasText: 'Failed to edit comment: comments are closed' }).waitFor();
    await expect.poll(() => editBox.inputValue()).toBe('Keep this edit');
    await editBox.press('Escape');
    await top.hover();
    await top.getByRole('button', { name: 'Reply' }).click();
    await replyBox.fill('Keep this reply');
    await replyBox.press('Control+Enter');
    await h.page.locator('.q-notification__message', { hasText: 'Failed to post reply: comments are closed' }).waitFor();
    await expect.poll(() => replyBox.inputValue()).toBe('Keep this reply');
    await replyBox.press('Escape');
    await box.press('Escape');
    await reply.hover();
    await reply.getByRole('button', { name: 'Delete' }).click();
    await h.page.locator('.q-notification__message', { hasText: 'Failed to delete comment: comments are closed' }).waitFor();
    expect(await commit.locator('.comment-item').count()).toBe(2);
    await h.page.unroute(refuse);

    await reply.hover();
    await reply.getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => commit.locator('.comment-item').count()).toBe(1);
    expect(await commit.locator('.history-comments__header').innerText()).toContain('Comments (1)');
  });
});

describe('submodules', () => {
  // A working copy with the submodule lib, one commit ahead of its remote, and that remote gone.
  beforeAll(async () => {
    const remote = makeWorkingCopy(h, 'lib-seed');
    remote.write('README.md', '# lib\n');
    remote.git('add', '-A');
    remote.git('commit', '-q', '-m', 'Lib');
    const bare = join(h.service.home, 'lib.git');
    remote.git('clone', '-q', '--bare', remote.dir, bare);
    const copy = makeWorkingCopy(h, 'env-sub');
    copy.write('a.txt', 'a\n');
    copy.git('-c', 'protocol.file.allow=always', 'submodule', 'add', '-q', bare, 'lib');
    copy.git('add', '-A');
    copy.git('commit', '-q', '-m', 'With lib');
    copy.write('lib/more.txt', 'more\n');
    copy.git('-C', 'lib', 'add', '-A');
    copy.git('-C', 'lib', 'commit', '-q', '-m', 'More');
    rmSync(bare, { recursive: true, force: true });
    await openOnWorkingCopy(h, copy);
  });

  const gone = /does not appear to be a git repository/;

  it('marks the submodule folder and shows why its fetch, pull and push failed', async () => {
    const lib = h.page.locator('.file-tree-node[data-path="./lib"] > .tree-item');
    await expect.poll(() => lib.locator('.tree-submodule').innerText()).toBe('arrow_upward');
    for (const action of ['Fetch', 'Pull', 'Push']) {
      await lib.click({ button: 'right' });
      await h.page
        .locator('.tree-menu .q-item')
        .filter({ has: h.page.locator('.q-item__section--main', { hasText: new RegExp(`^${action}$`) }) })
        .click();
      const logged = `[TreeFileNode] Failed to ${action.toLowerCase()} submodule:`;
      await expect.poll(() => h.consoleLines.some((l) => l.includes(logged))).toBe(true);
    }
    // One notice, shown three times: the same text groups.
    const notice = h.page.locator('.q-notification').filter({ hasText: gone });
    await expect
      .poll(() =>
        notice
          .locator('.q-notification__badge')
          .innerText()
          .catch(() => ''),
      )
      .toBe('3');
  });

  it('lists the submodule as a repository of the changes view, whose Push says why it failed', async () => {
    await h.page.locator('[data-nav-tab="changes"]').click();
    await h.page.locator('[data-repo="lib"]').click();
    expect(await h.page.locator('[data-repo="parent"]').count()).toBe(0);
    await h.page.getByRole('button', { name: 'Commit to lib' }).waitFor();
    await h.page.getByRole('button', { name: 'Push' }).click();
    await expect
      .poll(() =>
        h.page
          .locator('.q-notification__message')
          .last()
          .innerText()
          .catch(() => ''),
      )
      .toMatch(gone);
  });
});
