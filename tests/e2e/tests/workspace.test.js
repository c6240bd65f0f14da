// The repository workspace in the real shell: sign in and clone through the offline code host, reveal the
// working copy with the desktop's opener, and import a folder through the shell's folder chooser.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { ShellRun, isAlive, repoRoot, until, sleep, DEADLINE_MS } from '../support/shell.js';
import { request, evalInPage, screenshot as takeScreenshot } from '../support/http.js';

const FIXTURE = path.join(repoRoot, 'backend/services/native-backend/fixtures/test-codehost.json');
const SHOTS = process.env.QUORVEL_E2E_SHOTS || path.join(tmpdir(), 'quorvel-e2e-shots');

const git = (cwd, ...args) =>
  execFileSync('git', ['-c', 'user.name=Test', '-c', 'user.email=test@example.test', ...args], { cwd, encoding: 'utf8' });

let shell;
let scratch;
let opened;

// Page helpers for the steps below: click, wait for an element (or its absence), read text.
const PAGE_HELPERS = `
  window.__e2e = {
    async until(test, ms = ${DEADLINE_MS}) {
      const end = Date.now() + ms;
      while (Date.now() < end) { const v = test(); if (v) return v; await new Promise((r) => setTimeout(r, 50)); }
      throw new Error('timed out waiting for ' + test.toString().slice(0, 160) + ' with menus: ' +
        [...document.querySelectorAll('.q-menu')].map((m) => m.innerText.replace(/\\s+/g, ' ')).join(' | '));
    },
    el: (selector) => document.querySelector(selector),
    async click(selector) { (await this.until(() => this.el(selector))).click(); },
    // Opens a selector's menu unless it is open already.
    async menu(name) {
      if (!this.el('[data-test="' + name + '-menu"]')) await this.click('[data-test="' + name + '-selector"]');
      return this.until(() => this.el('[data-test="' + name + '-menu"]'));
    },
    label: (name) => document.querySelector('[data-test="' + name + '-selector"]')?.getAttribute('aria-label'),
  };
`;

// Runs a step in the page and waits for the line it logs, "[E2E] <marker> <result>".
async function step(marker, body, timeoutMs = 2 * DEADLINE_MS) {
  const from = shell.stdout.lines.length;
  await evalInPage(
    `try { const result = await (async () => { ${body} })(); console.log('[E2E] ${marker} ' + JSON.stringify(result ?? null)); }` +
      ` catch (e) { console.log('[E2E] ${marker} failed ' + e.message); }`,
  );
  const prefix = `[page:log] [E2E] ${marker} `;
  const escaped = prefix.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const line = await shell.stdout.waitFor(new RegExp(`^${escaped}`), timeoutMs, from);
  const text = line.slice(prefix.length);
  assert.ok(!text.startsWith('failed '), `${marker}: ${text}`);
  return JSON.parse(text);
}

async function screenshot(name) {
  // The page may take longer to draw than the server waits; a second request picks the drawing up.
  const shot = await takeScreenshot();
  assert.equal(shot.status, 200, shot.text.slice(0, 300));
  mkdirSync(SHOTS, { recursive: true });
  writeFileSync(path.join(SHOTS, `workspace-${name}.png`), shot.buffer);
}

before(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-workspace-'));
  // A stand-in for the desktop's opener: it notes what it was asked to open.
  const bin = path.join(scratch, 'bin');
  mkdirSync(bin);
  opened = path.join(scratch, 'opened.txt');
  writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`);
  chmodSync(path.join(bin, 'xdg-open'), 0o755);
  shell = await ShellRun.start({
    env: { PORT: undefined, PATH: `${bin}:${process.env.PATH}`, QUORVEL_CODEHOST_FIXTURE: FIXTURE },
  });
  await shell.ready();
  await step('helpers', `${PAGE_HELPERS}; return true;`);
});

after(async () => {
  // Quit as a user does, so that the shell stops its service; a service left behind would keep this
  // process waiting on the output it shares.
  const service = shell?.serviceChildPid();
  if (shell && shell.proc.exitCode === null) {
    await shell.press('ctrl+q').catch(() => {});
    await shell.exitsWithin(DEADLINE_MS);
  }
  await shell?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

test('signs in with the device flow and clones a repository', async () => {
  await step('sign-in', `
    await __e2e.click('[data-test="owner-selector"]');
    await __e2e.click('[data-test="add-account"]');
    await __e2e.until(() => __e2e.el('[data-test="sign-in-dialog"]'));
    await __e2e.until(() => !__e2e.el('[data-test="sign-in-dialog"]'));
    return __e2e.until(() => __e2e.label('owner') === 'Alice Example' && 'ok');
  `);
  const cloning = await step('clone', `
    await __e2e.menu('repository');
    await __e2e.click('[data-repo="alice/notes"]');
    const title = (await __e2e.until(() => __e2e.el('[data-test="cloning-dialog"]'))).innerText;
    await __e2e.until(() => __e2e.label('branch') === 'main');
    return { title, repository: __e2e.label('repository') };
  `);
  assert.match(cloning.title, /Cloning Repository/);
  assert.equal(cloning.repository, 'notes');
  await screenshot('cloned');

  // A local commit, then "Push (1)" pushes it.
  const [environmentId] = readdirSync(path.join(shell.home, 'Quorvel'));
  const workingCopy = path.join(shell.home, 'Quorvel', environmentId);
  writeFileSync(path.join(workingCopy, 'local.md'), 'local\n');
  git(workingCopy, 'add', 'local.md');
  git(workingCopy, 'commit', '--quiet', '-m', 'Local change');
  const labels = await step('push', `
    await __e2e.menu('repository');
    await __e2e.click('[data-repo="alice/notes"]');
    const sync = () => __e2e.el('[data-test="sync"]')?.innerText ?? '';
    const before = await __e2e.until(() => sync().includes('Push (1)') && sync());
    __e2e.el('[data-test="sync"]').click();
    const after = await __e2e.until(() => sync().includes('Fetch Origin') && sync());
    return [before, after].map((t) => t.replace(/\\s+/g, ' ').trim());
  `);
  assert.deepEqual(labels, ['sync Push (1)', 'sync Fetch Origin']);
  const bare = path.join(shell.home, '.local/share/quorvel/codehost/alice/notes.git');
  assert.equal(git(bare, 'log', '-1', '--format=%s').trim(), 'Local change');
});

test('"Reveal in Finder" opens the working copy with the desktop opener', async () => {
  // The rows are drawn again as the menu's fetch answers: wait for the answer, then find the button
  // and click it in one go.
  await step('reveal', `
    await __e2e.menu('repository');
    const repositories = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia._s.get('repositories');
    await __e2e.until(() => !repositories.isLoading);
    // The rows as drawn after that answer.
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    (await __e2e.until(() => __e2e.el('[data-repo="alice/notes"] [data-test="reveal"]'))).click();
    return true;
  `);
  // The opener's shell makes the file before it writes the line: wait for the whole line.
  const ran = await until(() => existsSync(opened) && readFileSync(opened, 'utf8').endsWith('\n'), DEADLINE_MS);
  const topBarLines = () => shell.stdout.lines.filter((line) => line.includes('[TopBar]')).slice(-8).join('\n');
  assert.ok(ran, `xdg-open was run; the top bar's last lines:\n${topBarLines()}`);
  const [environmentId] = readdirSync(path.join(shell.home, 'Quorvel'));
  assert.equal(readFileSync(opened, 'utf8'), `${path.join(shell.home, 'Quorvel', environmentId)}\n`);
});

// The shell's folder chooser: go home, type the folder's path, enter it, and take it. It comes up focused,
// titled after the program (the main window is "Quorvel").
async function chooseInShell(folder) {
  const focused = await until(() => {
    try {
      return shell.xdotool('getwindowname', shell.xdotool('getactivewindow')) === 'quorvel';
    } catch {
      return false;
    }
  });
  assert.ok(focused, 'the folder chooser opened');
  for (const keys of ['alt+Home', 'ctrl+l']) {
    shell.xdotool('key', '--clearmodifiers', keys);
    await sleep(300);
  }
  shell.xdotool('type', '--delay', '10', `${folder}/`);
  await sleep(300);
  shell.xdotool('key', 'Return');
  await sleep(500);
  shell.xdotool('key', '--clearmodifiers', 'alt+o');
}

// A git folder without a remote, chosen in the shell's folder chooser: its .git and .gitignore come along.
test('imports a git folder chosen in the shell folder chooser, skipping what its .gitignore excludes', async () => {
  const folder = path.join(scratch, 'project');
  for (const dir of ['src', 'docs']) mkdirSync(path.join(folder, dir), { recursive: true });
  git(folder, 'init', '--quiet', '--initial-branch=main');
  writeFileSync(path.join(folder, 'src', 'a.txt'), 'a\n');
  writeFileSync(path.join(folder, 'docs', 'b.md'), '# b\n');
  writeFileSync(path.join(folder, '.gitignore'), '*.log\n');
  git(folder, 'add', '.');
  git(folder, 'commit', '--quiet', '-m', 'Start project');
  writeFileSync(path.join(folder, 'skip.log'), 'left out\n');
  const before = readFileSync(path.join(folder, '.git', 'index'));

  await step('choose-folder', `
    await __e2e.menu('repository');
    await __e2e.click('[data-test="import-local"]');
    const dialog = await __e2e.until(() => __e2e.el('[data-test="import-dialog"]'));
    [...dialog.querySelectorAll('button')].find((b) => b.innerText.includes('Choose Folder')).click();
    return true;
  `);
  await chooseInShell(folder);
  const scan = await step('scanned', `
    return (await __e2e.until(() => __e2e.el('[data-test="import-scan"]'))).innerText;
  `);
  assert.match(scan, /Name: project/);
  assert.match(scan, /Git repository/);
  await screenshot('import-ready');
  const imported = await step('import', `
    const dialog = __e2e.el('[data-test="import-dialog"]');
    [...dialog.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Import').click();
    await __e2e.until(() => !__e2e.el('[data-test="import-dialog"]'));
    await __e2e.until(() => __e2e.label('repository') === 'project' && __e2e.label('branch') === 'main');
    return __e2e.label('repository');
  `);
  assert.equal(imported, 'project');
  const copies = readdirSync(path.join(shell.home, 'Quorvel')).map((id) => path.join(shell.home, 'Quorvel', id));
  const copy = copies.find((dir) => existsSync(path.join(dir, 'docs', 'b.md')));
  assert.ok(copy, 'the folder was copied into a container');
  assert.deepEqual(readdirSync(copy).sort(), ['.git', '.gitignore', 'docs', 'src']);
  assert.equal(git(copy, 'log', '-1', '--format=%s').trim(), 'Start project');
  // The chosen folder is only read.
  assert.ok(readFileSync(path.join(folder, '.git', 'index')).equals(before));
  assert.equal(git(folder, 'remote').trim(), '');
  await screenshot('imported');
});

test('publishes the imported folder from "Local", after which the bar offers "Fetch Origin"', async () => {
  const published = await step('publish', `
    await __e2e.menu('owner');
    [...__e2e.el('[data-test="owner-menu"]').querySelectorAll('.q-item')].find((i) => /^folder\\s+Local/.test(i.innerText.trim())).click();
    await __e2e.until(() => __e2e.label('owner') === 'Local');
    await __e2e.menu('repository');
    (await __e2e.until(() => [...document.querySelectorAll('[data-test="local-folder-row"]')].find((r) => r.innerText.includes('project')))).click();
    await __e2e.until(() => __e2e.label('branch') === 'main');
    await __e2e.click('[data-test="publish"]');
    const publish = await __e2e.until(() => __e2e.el('[data-test="publish-dialog"]'));
    await __e2e.until(() => !publish.querySelector('[data-test="publish-submit"]').disabled);
    publish.querySelector('[data-test="publish-submit"]').click();
    await __e2e.until(() => !__e2e.el('[data-test="publish-dialog"]'));
    return (await __e2e.until(() => __e2e.el('[data-test="sync"]'))).innerText.replace(/\\s+/g, ' ').trim();
  `);
  assert.equal(published, 'sync Fetch Origin');
  await screenshot('published');
  const bare = path.join(shell.home, '.local/share/quorvel/codehost/alice/project.git');
  assert.equal(git(bare, 'log', '-1', '--format=%s', 'main').trim(), 'Start project');
});

test('All Owners lists every account and the local folders, and keeps the chosen repository as recent', async () => {
  const menu = await step('all-owners', `
    await __e2e.menu('owner');
    [...__e2e.el('[data-test="owner-menu"]').querySelectorAll('.q-item')].find((i) => i.innerText.includes('All Owners')).click();
    await __e2e.until(() => __e2e.label('owner') === 'All Owners');
    await __e2e.menu('repository');
    // The menu shows the rows it had until the owners' groups are listed, and then draws the groups in their
    // place: the row is clicked in its owner's group, not in a list about to go (where the click is lost).
    const row = '[data-test="owner-group"] ~ [data-test="repository-row"][data-repo="alice/notes"]';
    (await __e2e.until(() => __e2e.el('[data-test="repository-menu"] ' + row))).click();
    await __e2e.until(() => __e2e.label('repository') === 'notes' && !__e2e.el('[data-test="repository-menu"]'));
    const open = await __e2e.menu('repository');
    await __e2e.until(() => open.querySelector('[data-test="recent-row"]') && open.querySelector('[data-test="owner-group"]'));
    return {
      recent: [...open.querySelectorAll('[data-test="recent-row"]')].map((r) => r.dataset.repo),
      groups: [...open.querySelectorAll('[data-test="owner-group"]')].map((g) => g.innerText.split('\\n').filter((t) => t && t !== 'person')[0]),
      local: [...open.querySelectorAll('[data-test="local-folder-row"]')].length,
    };
  `);
  assert.deepEqual(menu.recent, ['alice/notes']);
  assert.deepEqual(menu.groups, ['Acme', 'Alice Example']);
  assert.equal(menu.local, 1);
});
