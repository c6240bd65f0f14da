// A working copy in the real shell, with a home reached through a link and a Quorvel folder that is a
// link itself: the native watch reports changes under the folder the page asked for; choosing a branch
// in the top bar moves the working copy; a comment on a commit's diff opened from HISTORY is posted
// for that commit; a commit git refuses says why; the code editor follows its settings page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive, DEADLINE_MS } from '../support/shell.js';
import { screenshot as takeScreenshot } from '../support/http.js';
import { pageRunner } from '../support/page.js';

const ID = 'imported-linked';
const SHOTS = path.join(process.env.TMPDIR || '/tmp', 'quorvel-e2e-shots');
let base;
let shell;
let inPage;
let dir;

function git(...args) {
  const identity = { GIT_AUTHOR_NAME: 'E2E', GIT_AUTHOR_EMAIL: 'e2e@example.com', GIT_COMMITTER_NAME: 'E2E', GIT_COMMITTER_EMAIL: 'e2e@example.com' };
  return execFileSync('git', ['-c', 'init.defaultBranch=main', ...args], { cwd: dir, env: { ...process.env, ...identity, HOME: shell.home }, encoding: 'utf8' });
}

async function screenshot(name) {
  const answer = await takeScreenshot();
  assert.equal(answer.status, 200, answer.text);
  fs.mkdirSync(SHOTS, { recursive: true });
  fs.writeFileSync(path.join(SHOTS, `working-copy-${name}.png`), answer.buffer);
}

// The root's entries, in an order of their own (the page sorts by its locale).
const rootPaths = 'store.fileTree.children.map((n) => n.path).sort()';
const branchLabel = `document.querySelector('[data-test="branch-selector"]').getAttribute('aria-label')`;
const notice = (text) => `find('.q-notification__message', ${JSON.stringify(text)})`;

before(async () => {
  // $HOME is <base>/home/ada with <base>/home a link to <base>/var/home; $HOME/Quorvel links to <base>/data/Quorvel.
  base = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-e2e-linked-'));
  fs.mkdirSync(path.join(base, 'var', 'home', 'ada'), { recursive: true });
  fs.mkdirSync(path.join(base, 'data', 'Quorvel'), { recursive: true });
  fs.symlinkSync(path.join(base, 'var', 'home'), path.join(base, 'home'));
  fs.symlinkSync(path.join(base, 'data', 'Quorvel'), path.join(base, 'var', 'home', 'ada', 'Quorvel'));
  shell = await ShellRun.start({ env: { PORT: undefined }, home: path.join(base, 'home', 'ada') });
  inPage = pageRunner(shell);
  await shell.ready();

  dir = path.join(shell.home, 'Quorvel', ID);
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'README.md'), '# linked\n');
  fs.writeFileSync(path.join(dir, 'notes.txt'), `${'a long line of notes '.repeat(20)}\n`);
  git('init', '-q');
  git('add', '-A');
  git('commit', '-q', '-m', 'Start');
  git('switch', '-q', '-c', 'feature');
  fs.writeFileSync(path.join(dir, 'feature.txt'), 'only on feature\n');
  git('add', '-A');
  git('commit', '-q', '-m', 'Feature');
  git('switch', '-q', 'main');
  fs.writeFileSync(path.join(dir, 'README.md'), '# linked\n\nA second line.\n');
  git('commit', '-q', '-am', 'Second line');

  // An imported folder, chosen under the Local owner: the shell watches it natively.
  const shown = await inPage(`
    await global.init();
    global.setOwner({ id: '__local__', login: '__local__', name: 'Local', type: 'all' });
    await global.setRepository({ path: 'local:container://${ID}', name: 'linked', isGitRepo: true, environmentId: '${ID}' });
    await until(() => store.isInitialized && store.isWatching);
    return ${rootPaths};`);
  assert.deepEqual(shown, ['./.git', './README.md', './notes.txt']);
});

after(async () => {
  const service = shell?.serviceChildPid();
  await shell?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
  if (base) fs.rmSync(base, { recursive: true, force: true });
});

test('changes on disk reach the tree under the folder asked for, with no folders of the resolved path', async () => {
  await shell.stdout.waitFor('[FileWatcher] Native watch started', DEADLINE_MS);
  fs.writeFileSync(path.join(dir, 'fresh.txt'), 'fresh\n');
  const tree = await inPage(`
    await until(() => ${rootPaths}.includes('./fresh.txt'));
    return ${rootPaths};`);
  assert.deepEqual(tree, ['./.git', './README.md', './fresh.txt', './notes.txt']);
  assert.equal(shell.stdout.has('Failed to start native watch'), false);
  fs.rmSync(path.join(dir, 'fresh.txt'));
});

test('choosing a branch in the top bar moves the working copy to it, and back', async () => {
  const switched = await inPage(`
    (await find('[data-test="branch-selector"]')).click();
    (await find('[data-test="branch-row"][data-branch="feature"]')).click();
    await until(() => ${branchLabel} === 'feature' && ${rootPaths}.includes('./feature.txt'));
    return [${branchLabel}, ${rootPaths}.includes('./feature.txt')];`);
  assert.deepEqual(switched, ['feature', true]);
  assert.equal(git('branch', '--show-current').trim(), 'feature');
  await screenshot('on-feature');

  const back = await inPage(`
    await until(() => !document.querySelector('.q-menu'));
    (await find('[data-test="branch-selector"]')).click();
    (await find('[data-test="branch-row"][data-branch="main"]')).click();
    await until(() => ${branchLabel} === 'main' && !${rootPaths}.includes('./feature.txt'));
    return ${branchLabel};`);
  assert.equal(back, 'main');
  assert.equal(git('branch', '--show-current').trim(), 'main');
});

test("a comment on a line of a commit's diff opened from HISTORY is posted for that commit", async () => {
  const hash = git('rev-parse', 'HEAD').trim();
  const opened = await inPage(`
    (await find('[data-nav-tab="history"]')).click();
    (await find('.history-commit__header', 'Second line')).click();
    (await find('.history-commit[data-commit="${hash}"] [data-file="README.md"]')).click();
    const row = await find('.active-tab-view[data-content="diff"] .diff-line__content', 'A second line.');
    row.closest('.diff-line').querySelector('button.diff-line__gutter').click();
    const box = await find('textarea[placeholder="Write a comment..."]');
    return document.activeElement === box;`);
  assert.equal(opened, true);
  const id = await shell.mainWindowId();
  shell.xdotool('windowactivate', '--sync', id);
  shell.xdotool('type', '--delay', '20', '--clearmodifiers', 'Why a second line?');
  await shell.press('ctrl+Return');
  const drawn = await inPage(`
    await find('.active-tab-view[data-content="diff"] .comment-item__body', 'Why a second line?');
    return true;`);
  assert.equal(drawn, true);
  await screenshot('history-comment');

  const answer = await fetch(`http://127.0.0.1:4446/git/${ID}/comments/file?path=README.md&commit=${hash}`);
  const { comments } = await answer.json();
  assert.deepEqual(comments.map((c) => [c.path, c.commit, c.lineType, c.body]), [['README.md', hash, 'addition', 'Why a second line?']]);
});

test('a commit that a hook refuses shows what the hook said', async () => {
  const hook = path.join(dir, '.git', 'hooks', 'pre-commit');
  fs.writeFileSync(hook, '#!/bin/sh\necho "pre-commit: not today" >&2\nexit 1\n', { mode: 0o755 });
  fs.writeFileSync(path.join(dir, 'refused.txt'), 'refused\n');
  const shown = await inPage(`
    (await find('[data-nav-tab="changes"]')).click();
    (await find('.changes-view__row[data-change="refused.txt"] .q-checkbox')).click();
    await until(() => store.changedFiles.staged.some((f) => f.path === 'refused.txt'));
    fill(await find('input[placeholder="Summary (required)"]'), 'Refused by the hook');
    const button = await find('.changes-view__form button', 'Commit to main');
    await until(() => !button.disabled);
    button.click();
    return (await ${notice('pre-commit: not today')}).textContent;`);
  assert.equal(shown, 'pre-commit: not today');
  await screenshot('commit-refused');
  assert.equal(git('log', '-1', '--format=%s').trim(), 'Second line');
  fs.rmSync(hook);
});

test('the code editor follows the Editor settings page', async () => {
  const looks = `(() => {
    const line = document.querySelector('.cm-line');
    return { fontSize: line && getComputedStyle(line).fontSize, wrapped: !!document.querySelector('.cm-content.cm-lineWrapping') };
  })()`;
  const before = await inPage(`
    (await find('[data-nav-tab="explorer"]')).click();
    (await find('.file-tree-node[data-path="./notes.txt"] > .tree-item')).click();
    await find('.cm-line');
    return ${looks};`);
  assert.deepEqual(before, { fontSize: '14px', wrapped: false });

  const after = await inPage(`
    window.dispatchEvent(new Event('native-open-settings'));
    (await find('[data-panel="code-settings"]')).click();
    const slider = await find('[data-setting="font-size"]');
    for (let i = 0; i < 2; i++) slider.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', keyCode: 39, bubbles: true }));
    (await find('[data-setting="word-wrap"]')).click();
    await until(() => ${looks}.fontSize === '16px' && ${looks}.wrapped);
    return ${looks};`);
  assert.deepEqual(after, { fontSize: '16px', wrapped: true });
  await screenshot('editor-settings');
});
