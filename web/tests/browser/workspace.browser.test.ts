// The repository workspace on the built page, with the real service and its offline code host.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page, Request } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness, DEADLINE_MS } from './harness';

const FIXTURE = fileURLToPath(new URL('../../../backend/services/native-backend/fixtures/test-codehost.json', import.meta.url));

let h: PageHarness;
let scratch: string;
const requests: Request[] = [];

const shot = (name: string) => h.page.screenshot({ path: join(shotsDir, `workspace-${name}.png`) });
const git = (cwd: string, ...args: string[]) =>
  execFileSync('git', ['-c', 'user.name=Test', '-c', 'user.email=test@example.test', ...args], { cwd, encoding: 'utf8' });
const bareRoot = () => join(h.service.home, '.local', 'share', 'quorvel', 'codehost');
const workspaceRoot = () => join(h.service.home, 'Quorvel');

const selector = (page: Page, name: string) => page.locator(`[data-test="${name}-selector"]`);
const label = async (page: Page, name: string) => (await selector(page, name).innerText()).replace('expand_more', '').trim();

async function openMenu(page: Page, name: string): Promise<void> {
  await selector(page, name).click();
  await page.locator(`[data-test="${name}-menu"]`).waitFor();
}

async function closeMenus(page: Page): Promise<void> {
  await page.keyboard.press('Escape');
  await page.locator('.q-menu').waitFor({ state: 'detached' });
}

beforeAll(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'quorvel-workspace-'));
  h = await startPageHarness({ serviceEnv: { QUORVEL_CODEHOST_FIXTURE: FIXTURE } });
  h.page.on('request', (request) => requests.push(request));
  await h.open('/');
  await h.page.locator('[data-test="top-bar"]').waitFor();
});
afterAll(async () => {
  await h?.close();
  rmSync(scratch, { recursive: true, force: true });
});

describe('top bar', () => {
  it('signs in with the device flow and selects the new account', async () => {
    expect(await label(h.page, 'owner')).toBe('Select Owner');
    await openMenu(h.page, 'owner');
    await h.page.locator('[data-test="add-account"]').click();
    const dialog = h.page.locator('[data-test="sign-in-dialog"]');
    await dialog.waitFor();
    expect(await dialog.locator('[data-test="user-code"]').innerText()).toMatch(/^[A-Z]{4}-[A-Z]{4}$/);
    await shot('sign-in');
    await dialog.waitFor({ state: 'detached', timeout: DEADLINE_MS });
    await expect.poll(() => label(h.page, 'owner')).toBe('Alice Example');
    await shot('signed-in');
  });

  it('lists the repositories once within five minutes however often the menu opens', async () => {
    const listings = () => requests.filter((r) => r.method() === 'GET' && new URL(r.url()).pathname === '/github/repos');
    await openMenu(h.page, 'repository');
    await h.page.locator('[data-repo="alice/notes"]').waitFor();
    await shot('repository-menu');
    const menuText = await h.page.locator('[data-test="repository-menu"]').innerText();
    expect(menuText).toContain('Owned (1)');
    expect(menuText).toContain('Shared (1)');
    await closeMenus(h.page);
    await openMenu(h.page, 'repository');
    await h.page.locator('[data-repo="alice/notes"]').waitFor();
    await closeMenus(h.page);
    expect(listings()).toHaveLength(1);
    expect(new URL(listings()[0]!.url()).search).toBe('?owner=alice&owner_type=user');
  });

  it('clones a repository, shows its branch, and pushes a local commit with "Push (1)"', async () => {
    await openMenu(h.page, 'repository');
    await h.page.locator('[data-repo="alice/notes"]').click();
    await h.page.locator('[data-test="cloning-dialog"]').waitFor();
    await shot('cloning');
    await h.page.locator('[data-test="cloning-dialog"]').waitFor({ state: 'detached', timeout: DEADLINE_MS });
    await expect.poll(() => label(h.page, 'branch')).toBe('main');
    expect(await label(h.page, 'repository')).toBe('notes');
    expect(await h.page.locator('[data-test="sync"]').innerText()).toContain('Fetch Origin');

    const [environmentId] = readdirSync(workspaceRoot());
    const workingCopy = join(workspaceRoot(), environmentId!);
    writeFileSync(join(workingCopy, 'local.md'), 'a local change\n');
    git(workingCopy, 'add', 'local.md');
    git(workingCopy, 'commit', '-m', 'Local change');
    // Choosing the repository again reads its branches.
    await openMenu(h.page, 'repository');
    await h.page.locator('[data-repo="alice/notes"]').click();
    await expect.poll(() => h.page.locator('[data-test="sync"]').innerText()).toContain('Push (1)');
    await shot('push-one');
    await h.page.locator('[data-test="sync"]').click();
    await expect.poll(() => h.page.locator('[data-test="sync"]').innerText()).toContain('Fetch Origin');
    const log = git(join(bareRoot(), 'alice', 'notes.git'), 'log', '--format=%s', '-1');
    expect(log.trim()).toBe('Local change');
  });

  it('shows a refused push in a notification', async () => {
    const [environmentId] = readdirSync(workspaceRoot());
    const workingCopy = join(workspaceRoot(), environmentId!);
    // Someone else pushes first.
    const other = join(scratch, 'other-notes');
    git(scratch, 'clone', '--quiet', join(bareRoot(), 'alice', 'notes.git'), other);
    writeFileSync(join(other, 'theirs.md'), 'theirs\n');
    git(other, 'add', 'theirs.md');
    git(other, 'commit', '-m', 'Their change');
    git(other, 'push', '--quiet', 'origin', 'main');
    writeFileSync(join(workingCopy, 'mine.md'), 'mine\n');
    git(workingCopy, 'add', 'mine.md');
    git(workingCopy, 'commit', '-m', 'My change');

    await openMenu(h.page, 'repository');
    await h.page.locator('[data-repo="alice/notes"]').click();
    await expect.poll(() => h.page.locator('[data-test="sync"]').innerText()).toContain('Push (1)');
    await h.page.locator('[data-test="sync"]').click();
    const notification = h.page.locator('.q-notification');
    await notification.waitFor();
    expect(await notification.innerText()).toMatch(/rejected/);
    await h.page.waitForTimeout(500);
    await shot('refused-push');
    expect(await h.page.locator('[data-test="sync"]').innerText()).toContain('Push (1)');
  });
});

describe('branches and commits of the cloned repository', () => {
  let workingCopy: string;
  let other: string;
  const notice = (text: RegExp | string) => h.page.locator('.q-notification__message', { hasText: text }).first();
  const branchRow = (name: string) => h.page.locator(`[data-test="branch-row"][data-branch="${name}"]`);
  const onBranch = () => git(workingCopy, 'branch', '--show-current').trim();
  const fetches = () => requests.filter((r) => r.method() === 'POST' && /\/git\/[^/]+\/fetch$/.test(r.url())).length;

  beforeAll(async () => {
    const [environmentId] = readdirSync(workspaceRoot());
    workingCopy = join(workspaceRoot(), environmentId!);
    // Level with the remote again, and a branch "topic" that only the remote has.
    git(workingCopy, 'fetch', '--quiet');
    git(workingCopy, 'reset', '--quiet', '--hard', 'origin/main');
    other = join(scratch, 'other-notes');
    git(other, 'pull', '--quiet', '--no-rebase');
    git(other, 'switch', '--quiet', '-c', 'topic');
    writeFileSync(join(other, 'topic.md'), 'on topic\n');
    writeFileSync(join(other, 'README.md'), '# notes, as topic has them\n');
    git(other, 'add', '-A');
    git(other, 'commit', '--quiet', '-m', 'Topic');
    git(other, 'push', '--quiet', 'origin', 'topic');
  });

  it('moves the working copy to a remote branch through a tracking branch, and the label and the commit button follow', async () => {
    // Choosing the repository again reads its branches: level with the remote, so the bar fetches.
    await openMenu(h.page, 'repository');
    await h.page.locator('[data-repo="alice/notes"]').click();
    await h.page.locator('[data-test="sync"]', { hasText: 'Fetch Origin' }).click();
    await openMenu(h.page, 'branch');
    await branchRow('origin/topic').waitFor();
    await shot('branch-menu');
    await branchRow('origin/topic').click();
    await expect.poll(() => label(h.page, 'branch')).toBe('topic');
    expect(onBranch()).toBe('topic');
    expect(git(workingCopy, 'rev-parse', '--abbrev-ref', 'topic@{upstream}').trim()).toBe('origin/topic');
    // The explorer shows the branch's files.
    await h.page.locator('.file-tree-node[data-path="./topic.md"]').waitFor();
    await h.page.locator('[data-nav-tab="changes"]').click();
    await h.page.getByRole('button', { name: 'Commit to topic' }).waitFor();
    await shot('switched-to-topic');
  });

  it("moves back to a local branch; a switch that would overwrite local changes is refused with git's text", async () => {
    await openMenu(h.page, 'branch');
    await branchRow('main').click();
    await expect.poll(() => label(h.page, 'branch')).toBe('main');
    expect(onBranch()).toBe('main');
    await expect.poll(() => h.page.locator('.file-tree-node[data-path="./topic.md"]').count()).toBe(0);

    writeFileSync(join(workingCopy, 'README.md'), '# notes, edited on main\n');
    await openMenu(h.page, 'branch');
    await branchRow('topic').click();
    await notice(/would be overwritten by checkout/).waitFor();
    expect(await notice(/would be overwritten by checkout/).innerText()).toContain('README.md');
    await shot('switch-refused');
    expect([await label(h.page, 'branch'), onBranch()]).toEqual(['main', 'main']);
    expect(readFileSync(join(workingCopy, 'README.md'), 'utf8')).toBe('# notes, edited on main\n');
    git(workingCopy, 'checkout', '--quiet', '--', 'README.md');
  });

  async function commitFromChanges(file: string, summary: string): Promise<void> {
    writeFileSync(join(workingCopy, file), `${summary}\n`);
    await h.page.locator('[data-nav-tab="changes"]').click();
    const fileRow = h.page.locator(`[data-change="${file}"]`);
    await fileRow.waitFor();
    await fileRow.locator('.q-checkbox').click();
    await expect.poll(() => fileRow.locator('.q-checkbox').getAttribute('aria-checked')).toBe('true');
    await h.page.getByPlaceholder('Summary (required)').fill(summary);
    await h.page.getByRole('button', { name: 'Commit to main' }).click();
  }

  it('offers the push of a commit made in the changes view at once, without a fetch', async () => {
    const fetchesBefore = fetches();
    await commitFromChanges('from-the-page.md', 'Made in the page');
    await h.page.getByText('No local changes').waitFor();
    await expect.poll(() => h.page.locator('[data-test="sync"]').innerText()).toContain('Push (1)');
    expect(fetches()).toBe(fetchesBefore);
    expect(git(workingCopy, 'log', '-1', '--format=%s').trim()).toBe('Made in the page');
    await shot('push-after-commit');
  });

  it('shows why git refused a commit, and keeps the summary', async () => {
    const hook = join(workingCopy, '.git', 'hooks', 'pre-commit');
    writeFileSync(hook, '#!/bin/sh\necho "pre-commit: the hook says no" >&2\nexit 1\n', { mode: 0o755 });
    try {
      await commitFromChanges('refused.md', 'Not wanted by the hook');
      await notice('pre-commit: the hook says no').waitFor();
      await shot('commit-refused');
      expect(await h.page.getByPlaceholder('Summary (required)').inputValue()).toBe('Not wanted by the hook');
      expect(git(workingCopy, 'log', '-1', '--format=%s').trim()).toBe('Made in the page');
    } finally {
      rmSync(hook, { force: true });
    }
  });
});

// A folder of `count` kept files plus files its .gitignore (CRLF endings, regex characters) leaves out.
function makeFolder(root: string, name: string, count: number): string {
  const dir = join(root, name);
  mkdirSync(join(dir, 'src'), { recursive: true });
  for (let i = 0; i < count - 3; i++) writeFileSync(join(dir, 'src', `file-${i}.txt`), `content ${i}\n`);
  writeFileSync(join(dir, '.gitignore'), ['# build output', '*.log', '!keep.log', '/build', 'a+b', '(x)', ''].join('\r\n'));
  writeFileSync(join(dir, 'keep.log'), 'kept\n');
  writeFileSync(join(dir, 'aab'), 'a+b is literal, so aab stays\n');
  for (const ignored of ['debug.log', 'a+b', '(x)']) writeFileSync(join(dir, ignored), 'left out\n');
  mkdirSync(join(dir, 'build'));
  writeFileSync(join(dir, 'build', 'out.js'), 'left out\n');
  return dir;
}

const listTree = (dir: string, prefix = ''): string[] =>
  readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? listTree(join(dir, entry.name), `${prefix}${entry.name}/`) : [`${prefix}${entry.name}`],
  );

async function importThroughDialog(folder: string): Promise<void> {
  await openMenu(h.page, 'repository');
  await h.page.locator('[data-test="import-local"]').click();
  const dialog = h.page.locator('[data-test="import-dialog"]');
  await dialog.waitFor();
  await dialog.locator('[data-test="folder-input"]').setInputFiles(folder);
  await dialog.locator('[data-test="import-scan"]').waitFor();
}

describe('import dialog', () => {
  it('imports a 120-file folder in three batches, skipping what .gitignore excludes', async () => {
    const folder = makeFolder(scratch, 'sample', 120);
    const before = listTree(folder).sort();
    await importThroughDialog(folder);
    const dialog = h.page.locator('[data-test="import-dialog"]');
    expect(await dialog.locator('[data-test="import-summary"]').innerText()).toMatch(/^120 files \(\d+(\.\d)? KB\)$/);
    expect(await dialog.innerText()).toContain('Folder (not a git repo)');
    await shot('import-ready');

    // Every progress text the dialog shows, in order.
    await h.page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { __progress: string[] }).__progress = seen;
      new MutationObserver(() => {
        const text = document.querySelector('[data-test="import-progress"]')?.textContent?.trim();
        if (text && seen[seen.length - 1] !== text) seen.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const from = requests.length;
    await dialog.getByRole('button', { name: 'Import' }).click();
    await dialog.waitFor({ state: 'detached', timeout: DEADLINE_MS });

    const batches = requests.slice(from).filter((r) => r.method() === 'POST' && /\/files\/[^/]+\/bulk$/.test(r.url()));
    const sizes = batches.map((r) => (JSON.parse(r.postData() ?? '{}') as { files: unknown[] }).files.length);
    expect(sizes).toEqual([50, 50, 20]);
    const progress = await h.page.evaluate(() => (window as unknown as { __progress: string[] }).__progress);
    expect(progress).toEqual(
      expect.arrayContaining(['Uploading files (1/3)...', 'Uploading files (2/3)...', 'Uploading files (3/3)...']),
    );

    const containerId = /\/files\/([^/]+)\/bulk$/.exec(batches[0]!.url())![1]!;
    const copied = listTree(join(workspaceRoot(), containerId)).sort();
    expect(copied).toHaveLength(120);
    expect(copied).toEqual(expect.arrayContaining(['.gitignore', 'keep.log', 'aab']));
    for (const left of ['debug.log', 'a+b', '(x)', 'build/out.js']) expect(copied).not.toContain(left);
    // The chosen folder is only read.
    expect(listTree(folder).sort()).toEqual(before);

    // The imported folder is selected and listed under Local.
    await expect.poll(() => label(h.page, 'repository')).toBe('sample');
    expect(await h.page.locator('[data-test="no-remote"]').count()).toBe(1);
  });

  it('reads a folder from the directory picker, and a cancelled pick shows nothing', async () => {
    // The browser's private file system hands out real directory handles; the picker returns one.
    await h.page.evaluate(async () => {
      const root = await navigator.storage.getDirectory();
      const picked = await root.getDirectoryHandle('picked', { create: true });
      const write = async (dir: FileSystemDirectoryHandle, name: string, text: string) => {
        const writable = await (await dir.getFileHandle(name, { create: true })).createWritable();
        await writable.write(text);
        await writable.close();
      };
      await write(picked, '.gitignore', 'node_modules/\n');
      await write(await picked.getDirectoryHandle('.git', { create: true }), 'HEAD', 'ref: refs/heads/main\n');
      await write(await picked.getDirectoryHandle('src', { create: true }), 'a.ts', 'export {}\n');
      await write(
        await (await picked.getDirectoryHandle('node_modules', { create: true })).getDirectoryHandle('x', { create: true }),
        'i.js',
        'x',
      );
      const answers = [
        () => Promise.reject(new DOMException('The user aborted a request.', 'AbortError')),
        () => Promise.resolve(picked),
      ];
      (window as unknown as { showDirectoryPicker: () => Promise<unknown> }).showDirectoryPicker = () => answers.shift()!();
    });
    await openMenu(h.page, 'repository');
    await h.page.locator('[data-test="import-local"]').click();
    const dialog = h.page.locator('[data-test="import-dialog"]');
    await dialog.waitFor();
    const choose = dialog.getByRole('button', { name: 'Choose Folder' });
    await choose.click();
    await h.page.waitForTimeout(300);
    expect(await dialog.locator('[data-test="import-error"]').count()).toBe(0);
    expect(await dialog.locator('[data-test="import-scan"]').count()).toBe(0);
    await choose.click();
    await dialog.locator('[data-test="import-scan"]').waitFor();
    expect(await dialog.innerText()).toContain('Git repository');
    expect(await dialog.locator('[data-test="import-summary"]').innerText()).toBe('3 files (45 B)');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
  });
});

function makeGitFolder(name: string): string {
  const dir = join(scratch, name);
  mkdirSync(dir);
  git(dir, 'init', '--quiet', '--initial-branch=main');
  writeFileSync(join(dir, 'README.md'), `# ${name}\n`);
  git(dir, 'add', 'README.md');
  git(dir, 'commit', '--quiet', '-m', `Start ${name}`);
  return dir;
}

async function importAndFindUnderLocal(name: string): Promise<void> {
  await importThroughDialog(makeGitFolder(name));
  const dialog = h.page.locator('[data-test="import-dialog"]');
  expect(await dialog.innerText()).toContain('Git repository');
  await dialog.getByRole('button', { name: 'Import' }).click();
  await dialog.waitFor({ state: 'detached', timeout: DEADLINE_MS });
  // Under the Local owner, the folder is one of the rows.
  await openMenu(h.page, 'owner');
  await h.page
    .locator('[data-test="owner-menu"] .q-item', { hasText: /^folder\s*Local/ })
    .first()
    .click();
  await openMenu(h.page, 'repository');
  await h.page.locator('[data-test="local-folder-row"]', { hasText: name }).click();
  await expect.poll(() => label(h.page, 'repository')).toBe(name);
  await expect.poll(() => label(h.page, 'branch')).toBe('main');
}

async function openPublish(): Promise<ReturnType<Page['locator']>> {
  await h.page.locator('[data-test="publish"]').click();
  const dialog = h.page.locator('[data-test="publish-dialog"]');
  await dialog.waitFor();
  return dialog;
}

describe('publish dialog', () => {
  it('creates the repository on GitHub and pushes, after which the bar offers "Fetch Origin"', async () => {
    await importAndFindUnderLocal('project-b');
    const dialog = await openPublish();
    expect(await dialog.innerText()).toContain('Branch: main');
    expect(await dialog.getByLabel('Repository Name').inputValue()).toBe('project-b');
    await shot('publish-github');
    await dialog.getByRole('button', { name: 'Create & Push' }).click();
    await dialog.locator('[data-test="publish-step"]', { hasText: 'Published successfully!' }).waitFor();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => h.page.locator('[data-test="sync"]').innerText()).toContain('Fetch Origin');
    const log = git(join(bareRoot(), 'alice', 'project-b.git'), 'log', '--format=%s', 'main');
    expect(log.trim()).toBe('Start project-b');
    await shot('published');
  });

  it('adds a typed remote, showing what the service and git refuse, and pushes', async () => {
    await importAndFindUnderLocal('project-c');
    const dialog = await openPublish();
    await dialog.getByRole('tab', { name: 'Add Remote URL' }).click();
    const url = dialog.getByLabel('Remote URL');
    const submit = dialog.getByRole('button', { name: 'Add & Push' });
    expect(await submit.isDisabled()).toBe(true);

    await url.fill('-upload-pack=touch /tmp/x');
    await submit.click();
    await expect.poll(() => dialog.locator('[data-test="publish-error"]').innerText()).toContain('Invalid remote URL');

    await url.fill(`file://${join(scratch, 'no-such-remote.git')}`);
    await submit.click();
    await expect
      .poll(() => dialog.locator('[data-test="publish-error"]').innerText())
      .toContain('does not appear to be a git repository');
    await shot('publish-refused');

    const bare = join(scratch, 'remote-c.git');
    git(scratch, 'init', '--quiet', '--bare', bare);
    await url.fill(`file://${bare}`);
    await submit.click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => h.page.locator('[data-test="sync"]').innerText()).toContain('Fetch Origin');
    expect(git(bare, 'log', '--format=%s', 'main').trim()).toBe('Start project-c');
  });
});
