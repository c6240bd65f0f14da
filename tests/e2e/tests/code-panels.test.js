// The code module's panels in the real shell, on a cloned repository: the explorer with its git marks
// and menus, a file dropped from the desktop, staging and committing, the history with a comment
// thread, the file panel and the "Editor" settings page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ShellRun, isAlive, sleep, until, DEADLINE_MS } from '../support/shell.js';
import { evalInPage, request, screenshot as takeScreenshot } from '../support/http.js';
import { pageRunner } from '../support/page.js';

const ENV = 'env-panels';
const REPO = { path: ENV, name: 'panels', isGitRepo: true, environmentId: ENV };
const shotsDir = path.join(process.env.TMPDIR || '/tmp', 'quorvel-e2e-shots');
const dragSource = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'support', 'drag-source.py');
let shell;
let inPage;
let dir;
let desktop;

function git(cwd, ...args) {
  const identity = { GIT_AUTHOR_NAME: 'E2E', GIT_AUTHOR_EMAIL: 'e2e@example.com', GIT_COMMITTER_NAME: 'E2E', GIT_COMMITTER_EMAIL: 'e2e@example.com' };
  return execFileSync('git', ['-c', 'init.defaultBranch=main', ...args], { cwd, env: { ...process.env, ...identity, HOME: shell.home }, encoding: 'utf8' });
}

async function screenshot(name) {
  const answer = await takeScreenshot();
  assert.equal(answer.status, 200, answer.text);
  fs.mkdirSync(shotsDir, { recursive: true });
  fs.writeFileSync(path.join(shotsDir, `code-panels-${name}.png`), answer.buffer);
}

// Where the page's point (0, 0) lies on the screen: the pointer is moved to a known place and the page
// says where it saw it.
async function pageOrigin() {
  await inPage(`window.__lastPointer = null;
    document.addEventListener('pointermove', (e) => (window.__lastPointer = [e.clientX, e.clientY]));
    return true;`);
  shell.xdotool('mousemove', '700', '500');
  const first = await inPage(`await until(() => window.__lastPointer); return window.__lastPointer;`);
  shell.xdotool('mousemove', '702', '502');
  const [x, y] = await inPage(`await until(() => window.__lastPointer[0] !== ${first[0]} || window.__lastPointer[1] !== ${first[1]}); return window.__lastPointer;`);
  return { x: 702 - x, y: 502 - y };
}

// The centre of a tree row on the screen.
async function rowOnScreen(treePath) {
  const origin = await pageOrigin();
  const [x, y] = await inPage(`const row = await find('.file-tree-node[data-path="${treePath}"] > .tree-item');
    const r = row.getBoundingClientRect();
    return [Math.round(r.left + 40), Math.round(r.top + r.height / 2)];`);
  return { x: origin.x + x, y: origin.y + y };
}

// Moves the pointer in small steps, as a hand does; drags need the motion in between.
async function glide(from, to, steps = 12) {
  for (let i = 1; i <= steps; i++) {
    shell.xdotool('mousemove', String(Math.round(from.x + ((to.x - from.x) * i) / steps)), String(Math.round(from.y + ((to.y - from.y) * i) / steps)));
    await sleep(30);
  }
}

before(async () => {
  shell = await ShellRun.start({ env: { PORT: undefined } });
  inPage = pageRunner(shell);
  await shell.ready();
  // A repository cloned from its origin, with a change, a new file, and files on the desktop.
  const seed = path.join(shell.home, 'seed');
  fs.mkdirSync(path.join(seed, 'docs'), { recursive: true });
  fs.mkdirSync(path.join(seed, 'src'), { recursive: true });
  fs.writeFileSync(path.join(seed, 'readme.md'), '# Panels\n');
  fs.writeFileSync(path.join(seed, 'docs', 'guide.md'), '# Guide\n');
  fs.writeFileSync(path.join(seed, 'src', 'main.ts'), 'export const main = 1;\n');
  git(seed, 'init', '-q');
  git(seed, 'add', '-A');
  git(seed, 'commit', '-q', '-m', 'Start');
  git(shell.home, 'clone', '-q', '--bare', seed, path.join(shell.home, 'origin.git'));
  fs.mkdirSync(path.join(shell.home, 'Quorvel'), { recursive: true });
  dir = path.join(shell.home, 'Quorvel', ENV);
  git(shell.home, 'clone', '-q', path.join(shell.home, 'origin.git'), dir);
  fs.writeFileSync(path.join(dir, 'src', 'main.ts'), 'export const main = 2;\n');
  fs.writeFileSync(path.join(dir, 'notes.txt'), 'notes\n');
  desktop = path.join(shell.home, 'Desktop');
  fs.mkdirSync(desktop);
  fs.writeFileSync(path.join(desktop, 'dropped notes.md'), '# Dropped\n\nfrom the desktop\n');
  fs.writeFileSync(path.join(desktop, 'private.md'), 'not dropped\n');

  const shown = await inPage(`
    await global.init();
    await global.setRepository(${JSON.stringify(REPO)});
    global.setBranch({ name: 'main' });
    await find('.file-tree-node[data-path="./docs"]');
    return true;`);
  assert.equal(shown, true);
});

after(async () => {
  const service = shell?.serviceChildPid();
  await shell?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
});

test('the explorer shows the tree with its git marks', async () => {
  const tree = await inPage(`
    (await find('.file-tree-node[data-path="./src"] > .tree-item')).click();
    await find('.file-tree-node[data-path="./src/main.ts"]');
    // The list draws a row added at its end one frame after the others.
    await until(() => document.querySelector('.tree-mark') && document.querySelector('.file-tree-node[data-path="./readme.md"]'));
    return [...document.querySelectorAll('.file-tree .file-tree-node')].map((n) => {
      const mark = n.querySelector(':scope > .tree-item .tree-mark');
      return n.getAttribute('data-path') + (mark ? ' ' + mark.textContent : '');
    });`);
  assert.deepEqual(tree, ['./.git', './docs', './src', './src/main.ts M', './notes.txt U', './readme.md']);
  await screenshot('explorer');
});

// Offers a desktop file from a small GTK window, presses on it and carries it over a tree row; `release`
// then ends the drag where it wants. Answers what the page showed while the file was over the row.
async function dragFromDesktop(file, treePath, release, kind = 'file') {
  const source = spawn('/usr/bin/python3', [dragSource, file, '1300', '760', ...(kind === 'text' ? ['text'] : [])], {
    env: { ...process.env, DISPLAY: shell.display },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  try {
    await new Promise((resolve, reject) => {
      source.stdout.on('data', (d) => String(d).includes('ready') && resolve());
      source.on('exit', (code) => reject(new Error(`drag source exited with ${code}`)));
    });
    let id = null;
    await until(() => {
      try {
        return (id = shell.xdotool('search', '--onlyvisible', '--name', '^E2E Drag Source$').split('\n')[0]);
      } catch {
        return false;
      }
    });
    const geometry = Object.fromEntries(
      shell.xdotool('getwindowgeometry', '--shell', id).split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]),
    );
    const target = typeof treePath === 'string' ? await rowOnScreen(treePath) : await treePath();
    const start = { x: geometry.X + 80, y: geometry.Y + 50 };
    shell.xdotool('mousemove', String(start.x), String(start.y));
    await sleep(100);
    shell.xdotool('mousedown', '1');
    await glide(start, { x: start.x - 30, y: start.y - 30 }, 6);
    await glide({ x: start.x - 30, y: start.y - 30 }, target, 20);
    // A file carried over a tree row shows its ghost and marks the row; text shows neither.
    const during = await inPage(`
      ${kind === 'file' ? 'await until(() => store.dropTargetPath && document.querySelector(".drag-ghost"));' : ''}
      return { target: store.dropTargetPath, ghost: document.querySelector('.drag-ghost')?.textContent };`);
    await release({ start, target });
    return during;
  } finally {
    source.kill();
  }
}

test('a file dropped from the desktop into a folder is imported there; other desktop files stay unreadable', async () => {
  const during = await dragFromDesktop(path.join(desktop, 'dropped notes.md'), './docs', async () => {
    shell.xdotool('mouseup', '1');
    await shell.stdout.waitFor('[CodeNav] Import successful: ./docs/dropped notes.md', DEADLINE_MS);
  });
  assert.deepEqual(during, { target: './docs', ghost: 'insert_drive_file1 file' });
  assert.equal(fs.readFileSync(path.join(dir, 'docs', 'dropped notes.md'), 'utf8'), '# Dropped\n\nfrom the desktop\n');
  const reads = await inPage(`
    const docs = () => store.fileTree.children.find((n) => n.path === './docs');
    await until(() => docs().children.some((n) => n.path === './docs/dropped notes.md'));
    const read = (path) => window.__ZELVO__.core.invoke('plugin:fs|read_file', { path }).then(() => 'read', (e) => String(e.message || e));
    return [await read(${JSON.stringify(path.join(desktop, 'dropped notes.md'))}), await read(${JSON.stringify(path.join(desktop, 'private.md'))}),
      document.querySelector('.drag-ghost'), store.dropTargetPath];`);
  assert.deepEqual(reads, ['read', `forbidden path: ${path.join(desktop, 'private.md')}`, null, null]);
});

test('a desktop file carried over the tree and back out of the window leaves no ghost, highlight or import', async () => {
  const from = shell.stdout.lines.length;
  const during = await dragFromDesktop(path.join(desktop, 'private.md'), './src', async ({ start, target }) => {
    await glide(target, start, 20);
    await inPage(`await until(() => store.dropTargetPath === null); return true;`);
    shell.xdotool('mouseup', '1');
  });
  assert.deepEqual(during, { target: './src', ghost: 'insert_drive_file1 file' });
  const after = await inPage(`
    await until(() => !document.querySelector('.drag-ghost') && store.dropTargetPath === null);
    return [document.querySelector('.drag-ghost'), store.dropTargetPath, document.querySelector('.file-tree--drop-target')];`);
  assert.deepEqual(after, [null, null, null]);
  assert.equal(shell.stdout.lines.slice(from).some((l) => l.includes('[CodeNav] System file drop:')), false);
  assert.equal(fs.existsSync(path.join(dir, 'src', 'private.md')), false);
});

test("drags that bring no files stay the web view's own: text from another program, and an element of the page", async () => {
  // A text box and a draggable element laid over the main area, the page's own drop zone.
  const place = `
    document.getElementById('e2e-drops')?.remove();
    const zone = document.createElement('div');
    zone.id = 'e2e-drops';
    zone.style.cssText = 'position:fixed;left:500px;top:300px;z-index:99999;display:flex;gap:40px';
    zone.innerHTML = '<textarea id="e2e-text" style="width:200px;height:80px"></textarea>' +
      '<div id="e2e-item" draggable="true" style="width:80px;height:40px;background:#888">item</div>';
    document.body.append(zone);
    window.__pageDrops = [];
    window.__over = 0;
    document.getElementById('e2e-text').addEventListener('dragover', () => window.__over++);
    document.getElementById('e2e-text').addEventListener('drop', (e) => window.__pageDrops.push(e.dataTransfer.getData('text/plain')));
    document.getElementById('e2e-item').addEventListener('dragstart', (e) => e.dataTransfer.setData('text/plain', 'from the page'));`;
  const onScreen = async (id) => {
    const origin = await pageOrigin();
    const [x, y] = await inPage(`const r = document.getElementById('${id}').getBoundingClientRect(); return [Math.round(r.left + 30), Math.round(r.top + 20)];`);
    return { x: origin.x + x, y: origin.y + y };
  };
  await inPage(`${place} return true;`);
  const from = shell.stdout.lines.length;
  const textFile = path.join(desktop, 'private.md');
  await dragFromDesktop(textFile, () => onScreen('e2e-text'), async () => {
    await inPage(`await until(() => window.__over > 0); return true;`);
    shell.xdotool('mouseup', '1');
    await inPage(`await until(() => window.__pageDrops.length === 1); return true;`);
  }, 'text');
  const item = await onScreen('e2e-item');
  const box = await onScreen('e2e-text');
  shell.xdotool('mousemove', String(item.x), String(item.y));
  shell.xdotool('mousedown', '1');
  await inPage(`window.__over = 0; return true;`);
  await glide(item, box, 20);
  await inPage(`await until(() => window.__over > 0); return true;`);
  shell.xdotool('mouseup', '1');
  await inPage(`await until(() => window.__pageDrops.length === 2); return true;`);
  // The web view reports no pointerup (nor pointercancel) for the press that began a drag of the page,
  // so the next press brings no pointerdown; one click on the box puts its pointer state right again.
  shell.xdotool('click', '1');
  const seen = await inPage(`
    await until(() => window.__pageDrops.length === 2);
    const text = document.getElementById('e2e-text').value;
    document.getElementById('e2e-drops').remove();
    return { drops: window.__pageDrops, text, ghost: document.querySelector('.drag-ghost'), target: store.dropTargetPath };`);
  assert.deepEqual({ ...seen, text: seen.text.length }, { drops: [textFile, 'from the page'], text: `${textFile}from the page`.length, ghost: null, target: null });
  assert.equal(shell.stdout.lines.slice(from).some((l) => l.includes('[CodeNav] System file drop:')), false);
});

test('files are created, renamed, duplicated, dragged and deleted from the explorer', async () => {
  const made = await inPage(`
    const toolbar = (label) => find('.code-nav__toolbar [aria-label="' + label + '"]');
    const menu = async (treePath, entry) => {
      rightClick(await find('.file-tree-node[data-path="' + treePath + '"] > .tree-item'));
      (await find('.tree-menu .q-item .q-item__section--main', entry)).click();
      await until(() => !document.querySelector('.tree-menu'));
    };
    const prompt = async (value, button) => {
      fill(await find('.q-dialog input'), value);
      (await find('.q-dialog .q-btn', button)).click();
      await until(() => !document.querySelector('.q-dialog'));
    };
    const has = (p) => !!document.querySelector('.file-tree .file-tree-node[data-path="' + p + '"]');

    (await toolbar('New File')).click();
    fill(await find('[data-dialog="New File"] input'), 'draft.md');
    (await find('[data-dialog="New File"] .q-btn', 'Create')).click();
    await until(() => has('./draft.md') && !document.querySelector('[data-dialog="New File"]'));
    await menu('./draft.md', 'Rename');
    await prompt('plan.md', 'Rename');
    // The tree can show the new name (from the watcher) before the rename has refreshed the status.
    await find('.q-notification__message', 'Renamed to "plan.md"');
    await until(() => has('./plan.md'));
    await menu('./plan.md', 'Duplicate');
    await until(() => has('./plan-copy.md'));
    await menu('./plan-copy.md', 'Delete');
    (await find('.q-dialog .q-btn', 'Delete')).click();
    await until(() => !has('./plan-copy.md'));
    return { active: store.activeFilePath, notices: [...document.querySelectorAll('.q-notification__message')].map((n) => n.textContent) };`);
  assert.deepEqual(made, { active: './plan.md', notices: ['Renamed to "plan.md"', 'Created "plan-copy.md"'] });
  assert.equal(fs.existsSync(path.join(dir, 'plan.md')), true);
  assert.equal(fs.existsSync(path.join(dir, 'plan-copy.md')), false);

  // A real pointer drag moves notes.txt into src.
  const from = await rowOnScreen('./notes.txt');
  const to = await rowOnScreen('./src');
  shell.xdotool('mousemove', String(from.x), String(from.y));
  shell.xdotool('mousedown', '1');
  await glide(from, to);
  shell.xdotool('mouseup', '1');
  await shell.stdout.waitFor('[CodeNav] Moving file: ./notes.txt ./src/notes.txt', DEADLINE_MS);
  const moved = await inPage(`
    await until(() => document.querySelector('.file-tree-node[data-path="./src/notes.txt"]'));
    return [!!document.querySelector('.file-tree-node[data-path="./notes.txt"]'), document.body.classList.contains('file-dragging'), store.draggingItem];`);
  assert.deepEqual(moved, [false, false, null]);
  assert.equal(fs.readFileSync(path.join(dir, 'src', 'notes.txt'), 'utf8'), 'notes\n');
});

test('staged changes are committed to the branch, and the commit shows in the history with its files and a comment thread', async () => {
  const committed = await inPage(`
    (await find('[data-nav-tab="changes"]')).click();
    await find('.changes-view__row[data-change="src/main.ts"]');
    (await find('.changes-view__all')).click();
    await until(() => document.querySelector('.changes-view__all').getAttribute('aria-checked') === 'true');
    fill(await find('.changes-view__form input'), 'Plan the panels');
    const button = await find('.changes-view__form .q-btn', 'Commit to main');
    await until(() => !button.disabled);
    return button.textContent.trim();`);
  assert.equal(committed, 'Commit to main');
  await screenshot('changes');
  await inPage(`
    (await find('.changes-view__form .q-btn', 'Commit to main')).click();
    await find('.changes-view', 'No local changes');
    return true;`);
  assert.equal(git(dir, 'log', '-1', '--format=%s').trim(), 'Plan the panels');

  const history = await inPage(`
    (await find('[data-nav-tab="history"]')).click();
    const header = await find('.history-commit__header', 'Plan the panels');
    header.click();
    const commit = header.closest('.history-commit');
    await until(() => commit.querySelector('[data-file]'));
    (await find('.history-comments__header')).click();
    (await find('.history-comments .q-btn', 'Add comment')).click();
    const box = await find('textarea[placeholder="Add a comment..."]');
    fill(box, 'Looks <i>right</i> to me');
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true }));
    await find('.comment-item__body', 'Looks');
    const top = document.querySelector('.comment-item');
    top.querySelector('.comment-item__action').click();
    const reply = await find('textarea[placeholder="Write a reply..."]');
    fill(reply, 'Agreed');
    reply.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true }));
    await find('.comment-thread__replies .comment-item__body', 'Agreed');
    return {
      files: [...commit.querySelectorAll('[data-file]')].map((f) => f.getAttribute('data-file')),
      comments: [...commit.querySelectorAll('.comment-item__body')].map((b) => b.innerHTML),
      count: commit.querySelector('.history-comments__header').textContent.replace('expand_more', '').trim(),
    };`);
  assert.deepEqual(history, {
    files: ['docs/dropped notes.md', 'plan.md', 'src/main.ts', 'src/notes.txt'],
    comments: ['Looks &lt;i&gt;right&lt;/i&gt; to me', 'Agreed'],
    count: 'Comments (2)',
  });
  await screenshot('history');
});

test('the file panel shows the active file, and an Editor setting is kept', async () => {
  const details = await inPage(`
    (await find('[data-nav-tab="explorer"]')).click();
    (await find('.file-tree-node[data-path="./readme.md"] > .tree-item')).click();
    (await find('[data-context-tab="file"]')).click();
    const details = () => ['name', 'path', 'location', 'size', 'language'].map((d) => document.querySelector('[data-detail="' + d + '"]')?.textContent.trim());
    // The size and location come with the file's stat, after the name.
    await until(() => details()[0] === 'readme.md' && details().every((d) => d !== undefined));
    return details();`);
  assert.deepEqual(details, ['readme.md', './readme.md', path.join(dir, 'readme.md'), '9 B', 'Markdown']);
  await screenshot('file-panel');

  // The application menu opens the settings by raising this event in the page.
  const chosen = await inPage(`
    window.dispatchEvent(new Event('native-open-settings'));
    (await find('[data-panel="code-settings"]')).click();
    (await find('[data-setting="tab-size"] .q-btn', '8')).click();
    // Chosen once the page shows it and the settings table holds it.
    await until(async () => document.querySelector('[data-setting="tab-size"] [aria-pressed="true"]')?.textContent === '8' && (await stored('code-tabSize')) === 8);
    return document.querySelector('[data-setting="tab-size"] [aria-pressed="true"]').textContent;`);
  assert.equal(chosen, '8');
  await screenshot('settings');
  await inPage(`
    (await find('[aria-label="Close settings"]')).click();
    await until(() => !document.querySelector('.settings-modal'));
    return true;`);
  const from = shell.stdout.lines.length;
  await evalInPage('location.reload()');
  await shell.ready(from);
  const after = await inPage(`
    window.dispatchEvent(new Event('native-open-settings'));
    (await find('[data-panel="code-settings"]')).click();
    await find('[data-setting="tab-size"] [aria-pressed="true"]');
    return document.querySelector('[data-setting="tab-size"] [aria-pressed="true"]').textContent;`);
  assert.equal(after, '8');
});
