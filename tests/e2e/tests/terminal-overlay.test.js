// The terminal overlay in the real shell: a terminal named after the repository takes real keys,
// follows a layout switch, is renamed, and after a reload is found again under its names and
// reattached from the Sessions tab.
// The code module's terminal tab and split terminal are the same live terminal panes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive, DEADLINE_MS, TEST_MS } from '../support/shell.js';
import { evalInPage, request, screenshot as takeScreenshot } from '../support/http.js';
import { pageRunner } from '../support/page.js';

const ENV = 'env-app';
const REPO = { path: ENV, name: 'app', isGitRepo: true, environmentId: ENV };
const shotsDir = path.join(tmpdir(), 'quorvel-e2e-shots');
let shell;
let inPage;
let tmuxDir;

// What the page code of this file finds at hand: the stores.
const PRELUDE = `
     const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia;
     const until = async (check, ms = ${DEADLINE_MS}) => {
       for (const start = Date.now(); Date.now() - start < ms; await new Promise((r) => setTimeout(r, 100))) {
         if (await check()) return true;
       }
       console.warn('[E2E] a wait in the page ran out after ' + ms + ' ms: ' + String(check).slice(0, 160));
       return false;
     };
     await until(() => pinia._s.get('global') && document.querySelector('[data-overlay="terminal"]'));
     const global = pinia._s.get('global');
     const terminal = () => pinia._s.get('terminal');
     const paneText = (id) => document.querySelector('[data-pane="' + id + '"] .xterm-rows')?.innerText ?? '';`;

// Real keys into the focused page.
async function typeKeys(text) {
  const id = await shell.mainWindowId();
  shell.xdotool('windowactivate', '--sync', id);
  shell.xdotool('type', '--delay', '15', text);
  shell.xdotool('key', '--clearmodifiers', 'Return');
}

async function screenshot(name) {
  let r = await takeScreenshot();
  assert.equal(r.status, 200, r.text.slice(0, 300));
  mkdirSync(shotsDir, { recursive: true });
  writeFileSync(path.join(shotsDir, `terminal-overlay-${name}.png`), r.buffer);
}

const openOverlay = `
  await global.init();
  global.availableRepositories = [${JSON.stringify(REPO)}];
  await global.setRepository(${JSON.stringify(REPO)});
  document.querySelector('[data-overlay="terminal"]').click();
  return until(() => document.querySelector('[data-view="terminal-main"]'));`;

before(async () => {
  tmuxDir = mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-tmux-'));
  shell = await ShellRun.start({ env: { PORT: undefined, TMUX_TMPDIR: tmuxDir, HISTFILE: '' } });
  inPage = pageRunner(shell, { prelude: PRELUDE });
  await shell.ready();
  mkdirSync(path.join(shell.home, 'Quorvel', ENV), { recursive: true });
});

after(async () => {
  const service = shell?.serviceChildPid();
  await shell?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
  spawnSync('tmux', ['-L', 'quorvel', 'kill-server'], { env: { ...process.env, TMUX_TMPDIR: tmuxDir }, stdio: 'ignore' });
  rmSync(tmuxDir, { recursive: true, force: true });
});

let first;

test('"Add Terminal" opens a terminal named after the repository that takes real keys', { timeout: TEST_MS }, async () => {
  assert.equal(await inPage(openOverlay), true);
  first = await inPage(`
    document.querySelector('[data-action="add-terminal"]').click();
    const s = terminal().tiledSessions[0];
    await until(() => paneText(s.id).includes('#'));
    return { id: s.id, name: s.name, tmuxSessionId: s.tmuxSessionId };`);
  assert.equal(first.name, 'app 1');
  await typeKeys('export QV_MARK=kept-$((6*7)); echo "QV$((40+2)) in $PWD"');
  const shown = await inPage(`return until(() => paneText(${JSON.stringify(first.id)}).includes('QV42 in '));`);
  assert.equal(shown, true);
  const text = await inPage(`return paneText(${JSON.stringify(first.id)});`);
  assert.match(text, new RegExp(`QV42 in ${shell.home}/Quorvel/${ENV}`));
});

test('Ctrl+Shift+T adds a second terminal; the layouts keep both shells', { timeout: TEST_MS }, async () => {
  const id = await shell.mainWindowId();
  shell.xdotool('windowactivate', '--sync', id);
  shell.xdotool('key', '--clearmodifiers', 'ctrl+shift+t');
  const layout = await inPage(`
    await until(() => terminal().tiledSessions.length === 2 && paneText(terminal().tiledSessions[1].id).includes('#'));
    document.querySelector('[data-action="toggle-layout"]').click();
    await until(() => document.querySelector('[data-layout="tiled"].layout-2'));
    await until(() => terminal().tiledSessions.every((s) => s.state === 'connected') && !document.querySelector('.terminal-has-overlay'));
    return {
      names: terminal().tiledSessions.map((s) => s.name),
      states: terminal().tiledSessions.map((s) => s.state),
      overlays: document.querySelectorAll('.terminal-has-overlay').length,
    };`);
  assert.deepEqual(layout, { names: ['app 1', 'app 2'], states: ['connected', 'connected'], overlays: 0 });
  await screenshot('tiled');
  // The first pane's shell is the one typed into before the switch.
  await inPage(`document.querySelector('[data-pane="${first.id}"] .xterm-screen').dispatchEvent(new MouseEvent('click', { bubbles: true })); return true;`);
  await typeKeys('echo "still $QV_MARK"');
  assert.equal(await inPage(`return until(() => paneText(${JSON.stringify(first.id)}).includes('still kept-42'));`), true);
});

let renamed;

test('"Rename" in a session list names the second terminal, typed with real keys', { timeout: TEST_MS }, async () => {
  renamed = await inPage(`
    const s = terminal().tiledSessions[1];
    const row = document.querySelector('[data-session-row="' + s.id + '"]');
    row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 }));
    let item = null;
    await until(() => (item = [...document.querySelectorAll('.q-menu .q-item')].find((i) => i.textContent.includes('Rename'))));
    item.click();
    await until(() => document.activeElement === document.querySelector('[data-dialog="rename-terminal"] input'));
    return { id: s.id, tmuxSessionId: s.tmuxSessionId };`);
  const id = await shell.mainWindowId();
  shell.xdotool('windowactivate', '--sync', id);
  shell.xdotool('key', '--clearmodifiers', 'ctrl+a');
  shell.xdotool('type', '--delay', '15', 'build server');
  const typed = await inPage(`
    const input = () => document.querySelector('[data-dialog="rename-terminal"] input');
    await until(() => input()?.value === 'build server');
    return { value: input()?.value, focused: document.activeElement?.outerHTML.slice(0, 120) };`);
  assert.equal(typed.value, 'build server', JSON.stringify(typed));
  shell.xdotool('key', '--clearmodifiers', 'Return');
  const name = await inPage(`
    await until(() => !document.querySelector('[data-dialog="rename-terminal"]'));
    return document.querySelector('[data-pane="${renamed.id}"] .terminal-pane__name').textContent;`);
  assert.equal(name, 'build server');
});

test('after a reload the sessions are found again under their names, and reattached from the Sessions tab', { timeout: TEST_MS }, async () => {
  const from = shell.stdout.lines.length;
  await evalInPage('location.reload();');
  await shell.ready(from);
  assert.equal(await inPage(openOverlay), true);
  const found = await inPage(`
    const tmuxIds = ${JSON.stringify([first.tmuxSessionId, renamed.tmuxSessionId])};
    await until(() => tmuxIds.every((t) => terminal().sessions.some((s) => s.tmuxSessionId === t)));
    const names = tmuxIds.map((t) => terminal().sessions.find((s) => s.tmuxSessionId === t).name);
    const s = terminal().sessions.find((x) => x.tmuxSessionId === ${JSON.stringify(first.tmuxSessionId)});
    await until(() => document.querySelector('[data-session-row="' + s.id + '"]'));
    document.querySelector('[data-session-row="' + s.id + '"]').click();
    await until(() => paneText(s.id).includes('#'));
    return { id: s.id, names, inLayout: terminal().tiledSessionIds.includes(s.id), state: s.state };`);
  assert.deepEqual(found.names, ['app 1', 'build server']);
  assert.deepEqual([found.inLayout, found.state], [true, 'connected']);
  await typeKeys('echo "back $QV_MARK"');
  assert.equal(await inPage(`return until(() => paneText(${JSON.stringify(found.id)}).includes('back kept-42'));`), true);
  await screenshot('reattached');
});

test("the code module's terminal tab and split terminal are live shells", { timeout: TEST_MS }, async () => {
  const tab = await inPage(`
    document.querySelector('[data-overlay="terminal"]').click();
    await until(() => !document.querySelector('[data-view="terminal-main"]'));
    await until(() => document.querySelector('[aria-label="Add Terminal Tab"]'));
    document.querySelector('[aria-label="Add Terminal Tab"]').click();
    const entry = () => [...document.querySelectorAll('.q-menu .q-item')].find((i) => i.lastElementChild?.textContent.trim() === 'Terminal');
    await until(entry);
    entry().click();
    const code = pinia._s.get('code-module');
    await until(() => code.activeTerminalTabId);
    const s = terminal().sessions.find((x) => x.id === code.terminalTabs[0].sessionId);
    await until(() => document.querySelector('[data-content="terminal"] [data-pane="' + s.id + '"]') && paneText(s.id).includes('#'));
    document.querySelector('[data-pane="' + s.id + '"] .xterm-screen').dispatchEvent(new MouseEvent('click', { bubbles: true }));
    return { id: s.id, name: s.name, state: s.state, tmuxSessionId: s.tmuxSessionId };`);
  // "app 1" is the name the session found again after the reload kept.
  assert.deepEqual([tab.name, tab.state], ['app 2', 'connected']);
  await typeKeys('export QV_TAB=tab-$((3*14)); echo "in the tab: $QV_TAB"');
  assert.equal(await inPage(`return until(() => paneText(${JSON.stringify(tab.id)}).includes('in the tab: tab-42'));`), true);
  await screenshot('code-tab');

  // The tab's tmux session taken back as the split terminal beside the editor, as a pop-out window
  // hands it back.
  const split = await inPage(`
    const code = pinia._s.get('code-module');
    code.closeTerminalTab(${JSON.stringify(tab.id)});
    await code.attachSplitTerminal(${JSON.stringify(tab.tmuxSessionId)}, ${JSON.stringify(ENV)}, 'Split');
    const id = code.splitTerminalSessionId;
    await until(() => document.querySelector('[data-pane="split-terminal"] [data-pane="' + id + '"]') && paneText(id).includes('#'));
    document.querySelector('[data-pane="' + id + '"] .xterm-screen').dispatchEvent(new MouseEvent('click', { bubbles: true }));
    return { id, state: terminal().sessions.find((x) => x.id === id).state };`);
  assert.equal(split.state, 'connected');
  await typeKeys('echo "in the split: $QV_TAB"');
  assert.equal(await inPage(`return until(() => paneText(${JSON.stringify(split.id)}).includes('in the split: tab-42'));`), true);
  await screenshot('code-split');
});
