// Diffs in the real shell: a changed file opened from CHANGES shows its numbered lines, and a review
// comment typed with real keys on a line of the file's changes lands on that line in the service and
// is there again when the changes are opened anew.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { ShellRun, isAlive } from '../support/shell.js';
import { screenshot as takeScreenshot } from '../support/http.js';
import { pageRunner } from '../support/page.js';

const ENV = 'env-diffs';
const REPO = { path: ENV, name: 'diffs', isGitRepo: true, environmentId: ENV };
const SHOTS = path.join(process.env.TMPDIR || '/tmp', 'quorvel-e2e-shots');
const FILE = 'src/app.ts';
let shell;
let inPage;

function git(cwd, ...args) {
  const identity = { GIT_AUTHOR_NAME: 'E2E', GIT_AUTHOR_EMAIL: 'e2e@example.com', GIT_COMMITTER_NAME: 'E2E', GIT_COMMITTER_EMAIL: 'e2e@example.com' };
  return execFileSync('git', ['-c', 'init.defaultBranch=main', ...args], { cwd, env: { ...process.env, ...identity, HOME: shell.home }, encoding: 'utf8' });
}

async function screenshot(name) {
  const answer = await takeScreenshot();
  assert.equal(answer.status, 200, answer.text);
  fs.mkdirSync(SHOTS, { recursive: true });
  fs.writeFileSync(path.join(SHOTS, `diff-comments-${name}.png`), answer.buffer);
}

// The diff rows on screen as "old|new|content", and the comment bodies under each row.
const READ_ROWS = `
  const rows = [...document.querySelectorAll('.diff-viewer .diff-line')];
  return rows.map((r) => {
    const cell = (c) => r.querySelector(c).textContent;
    const thread = document.querySelector('[data-thread="' + r.dataset.line + '"]');
    const bodies = thread ? [...thread.querySelectorAll('.comment-item__body')].map((b) => b.textContent) : [];
    return [cell('.diff-line__num--old') + '|' + cell('.diff-line__num--new') + '|' + cell('.diff-line__content'), ...bodies].join(' # ');
  });`;

before(async () => {
  shell = await ShellRun.start({ env: { PORT: undefined } });
  inPage = pageRunner(shell);
  await shell.ready();
  const dir = path.join(shell.home, 'Quorvel', ENV);
  fs.mkdirSync(path.join(dir, 'src'), { recursive: true });
  fs.writeFileSync(path.join(dir, FILE), ['one', 'two', 'three', 'four', 'five', 'six'].join('\n') + '\n');
  git(dir, 'init', '-q');
  git(dir, 'add', '-A');
  git(dir, 'commit', '-q', '-m', 'Start');
  fs.writeFileSync(path.join(dir, FILE), ['one', 'two', 'THREE', 'four', 'five', 'six', 'seven'].join('\n') + '\n');
  const shown = await inPage(`
    await global.init();
    await global.setRepository(${JSON.stringify(REPO)});
    global.setBranch({ name: 'main' });
    await find('.file-tree-node[data-path="./src"]');
    return true;`);
  assert.equal(shown, true);
});

after(async () => {
  const service = shell?.serviceChildPid();
  await shell?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
});

const TAB = '.active-tab-view[data-content="diff"]';
const CHANGES = '.active-tab-view[data-content="code"]';

test('a changed file opened from CHANGES shows its diff as numbered lines', async () => {
  const rows = await inPage(`
    (await find('[data-nav-tab="changes"]')).click();
    (await find('.changes-view__row[data-change="${FILE}"]')).click();
    await find('${TAB} .diff-line__content', 'seven');
    ${READ_ROWS}`);
  assert.deepEqual(rows.slice(4), ['||@@ -1,6 +1,7 @@', '1|1|one', '2|2|two', '3||three', '|3|THREE', '4|4|four', '5|5|five', '6|6|six', '|7|seven']);
  await screenshot('tab');
});

test('a comment typed on a line of the changes lands on that line and is shown again when they are reopened', async () => {
  const opened = await inPage(`
    (await find('[data-nav-tab="explorer"]')).click();
    (await find('.file-tree-node[data-path="./src"] > .tree-item')).click();
    (await find('.file-tree-node[data-path="./${FILE}"] > .tree-item')).click();
    (await find('[aria-label="Show Changes"]')).click();
    const row = await find('${CHANGES} .diff-line__content', 'THREE');
    row.closest('.diff-line').querySelector('button.diff-line__gutter').click();
    const box = await find('textarea[placeholder="Write a comment..."]');
    return document.activeElement === box;`);
  assert.equal(opened, true);
  await screenshot('box');
  const id = await shell.mainWindowId();
  shell.xdotool('windowactivate', '--sync', id);
  shell.xdotool('type', '--delay', '20', '--clearmodifiers', 'Why <b>upper</b> case?');
  await shell.press('ctrl+Return');
  const drawn = await inPage(`
    await find('.comment-item__body', 'upper');
    await until(() => !document.querySelector('textarea[placeholder="Write a comment..."]'));
    ${READ_ROWS}`);
  assert.ok(drawn.includes('|3|THREE # Why <b>upper</b> case?'), JSON.stringify(drawn));
  await screenshot('comment');

  const answer = await fetch(`http://127.0.0.1:4446/git/${ENV}/comments/file?path=${encodeURIComponent(FILE)}`);
  const { comments } = await answer.json();
  assert.deepEqual(
    comments.map((c) => [c.path, c.commit, c.lineNumber, c.lineType, c.contextLines, c.body]),
    [[FILE, undefined, 3, 'addition', ['three', 'THREE', 'four'], 'Why <b>upper</b> case?']],
  );

  const reopened = await inPage(`
    (await find('[aria-label="Hide Changes"]')).click();
    await until(() => !document.querySelector('${CHANGES} .diff-viewer'));
    (await find('[aria-label="Show Changes"]')).click();
    await find('${CHANGES} .comment-item__body', 'upper');
    ${READ_ROWS}`);
  assert.ok(reopened.includes('|3|THREE # Why <b>upper</b> case?'), JSON.stringify(reopened));
});
