// A terminal popped out of the code module's pane in the real shell: its own window "Terminal: <name>"
// with a live terminal that real keys type into, moved by its header, found again by a second Pop Out,
// handed back by "Pop Back to Main Window" as the code module's split terminal, and, shown in both
// windows at once, sized by the one in use.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive, sleep, until, DEADLINE_MS, TEST_MS } from '../support/shell.js';
import { pageRunner } from '../support/page.js';
import { screenshot as takeScreenshot } from '../support/http.js';

const ENV = 'env-popup';
const REPO = { path: ENV, name: 'popup', isGitRepo: true, environmentId: ENV };
const SHOTS = '/tmp/quorvel-e2e-shots';
const NAME = 'Popped';
let shell;
let tmuxDir;
let inPage;
let session;

// The X windows titled exactly so, once mapped.
const windowsTitled = (title) => {
  try {
    return shell.xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n').filter(Boolean);
  } catch {
    return [];
  }
};
const geometry = (id) => {
  const text = shell.xdotool('getwindowgeometry', '--shell', id);
  const [, x, y] = /X=(-?\d+)\s+Y=(-?\d+)/.exec(text);
  const [, width, height] = /WIDTH=(\d+)\s+HEIGHT=(\d+)/.exec(text);
  return { x: Number(x), y: Number(y), width: Number(width), height: Number(height) };
};
// The session's tmux window and clients, as "<columns>x<rows>".
const tmux = (...args) => execFileSync('tmux', ['-L', 'quorvel', ...args], { env: { ...process.env, TMUX_TMPDIR: tmuxDir }, encoding: 'utf8' }).trim();
const windowSize = () => tmux('display', '-p', '-t', `=${session.tmuxSessionId}:`, '#{window_width}x#{window_height}');
const clientSizes = () => tmux('list-clients', '-t', `=${session.tmuxSessionId}`, '-F', '#{client_width}x#{client_height}').split('\n');

// The X screen as it is, for a person to look at.
function screenshot(name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  execFileSync('import', ['-display', shell.display, '-window', 'root', path.join(SHOTS, `terminal-popup-${name}.png`)]);
}

// Page code run in the main window against the pop-out window's document, found by its window name.
const inPopup = (body) =>
  inPage(`
    const popup = window.open('', 'terminal-' + ${JSON.stringify(session?.id ?? '')});
    await until(() => popup.location.pathname === '/terminal-popup' && popup.document.querySelector('[data-view="terminal-popup"]'));
    const doc = popup.document;
    ${body}
  `);

// Pops the session's terminal tab out through the pane's own button. The click comes from a script of
// its own: window.open needs a user gesture, and the one an evaluated script carries expires while a
// wait on a loaded machine goes on.
const popOut = async () => {
  const button = `document.querySelector('[data-tab-id="${session.id}"] [aria-label="Pop out to new window"]')`;
  await inPage(`
    const session = terminals.sessions.find((s) => s.id === ${JSON.stringify(session.id)});
    store.openTerminalTab({ sessionId: session.id, tmuxSessionId: session.tmuxSessionId, name: session.name });
    return until(() => ${button});
  `);
  return inPage(`${button}.click(); return true;`);
};

before(async () => {
  tmuxDir = fs.mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-tmux-'));
  shell = await ShellRun.start({ env: { PORT: undefined, TMUX_TMPDIR: tmuxDir, HISTFILE: '' } });
  inPage = pageRunner(shell);
  await shell.ready();
  fs.mkdirSync(path.join(shell.home, 'Quorvel', ENV), { recursive: true });
  const ready = await inPage(`
    await global.init();
    await global.setRepository(${JSON.stringify(REPO)});
    return until(() => store.isInitialized && document.querySelector('[data-view="code-main"]'));
  `);
  assert.equal(ready, true);
  session = await inPage(`
    const s = terminals.createSession({ environmentId: ${JSON.stringify(ENV)}, name: ${JSON.stringify(NAME)} });
    return { id: s.id, tmuxSessionId: s.tmuxSessionId };
  `);
});

after(async () => {
  const service = shell?.serviceChildPid();
  await shell?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
  spawnSync('tmux', ['-L', 'quorvel', 'kill-server'], { env: { ...process.env, TMUX_TMPDIR: tmuxDir }, stdio: 'ignore' });
  fs.rmSync(tmuxDir, { recursive: true, force: true });
});

test('Pop Out opens "Terminal: <name>" with a live terminal that real keys type into', { timeout: TEST_MS }, async () => {
  await popOut();
  assert.ok(await until(() => windowsTitled(`Terminal: ${NAME}`).length === 1), 'the pop-out window is shown under its title');
  const shown = await inPopup(`
    await until(() => doc.querySelector('.terminal-instance') && !doc.querySelector('.terminal-has-overlay') && doc.querySelector('.xterm-rows').innerText.includes('#'));
    return { title: doc.title, header: doc.querySelector('[data-popup-title]').textContent, popBack: !!doc.querySelector('[aria-label="Pop Back to Main Window"]') };
  `);
  assert.deepEqual(shown, { title: `Terminal: ${NAME}`, header: NAME, popBack: true });

  const [id] = windowsTitled(`Terminal: ${NAME}`);
  shell.xdotool('windowactivate', '--sync', id);
  shell.xdotool('mousemove', '--window', id, '200', '300', 'click', '1');
  shell.xdotool('type', '--delay', '30', 'echo "QV$((6*7))"');
  shell.xdotool('key', 'Return');
  const typed = await inPopup(`return until(() => doc.querySelector('.xterm-rows').innerText.includes('QV42'));`);
  assert.equal(typed, true, 'the shell in the pop-out answered');
  screenshot('live');
});

test('dragging the header moves the window', { timeout: TEST_MS }, async () => {
  const [id] = windowsTitled(`Terminal: ${NAME}`);
  const start = geometry(id);
  shell.xdotool('mousemove', '--window', id, '120', '16', 'sleep', '0.2', 'mousedown', '1', 'sleep', '0.3');
  for (let step = 0; step < 5; step++) shell.xdotool('mousemove_relative', '--', '20', '12', 'sleep', '0.05');
  shell.xdotool('sleep', '0.2', 'mouseup', '1');
  // The window manager moves the window once the drag has ended.
  let moved = start;
  await until(() => {
    moved = geometry(id);
    return moved.x - start.x === 100 && moved.y - start.y === 60;
  });
  assert.deepEqual({ dx: moved.x - start.x, dy: moved.y - start.y }, { dx: 100, dy: 60 });
});

test('a second Pop Out of the session reuses its window', { timeout: TEST_MS }, async () => {
  const windows = () => inPage(`return window.__ZELVO__.core.invoke('plugin:window|get_all_windows');`);
  const before = await windows();
  assert.ok(before.includes(`terminal-${session.id}`), JSON.stringify(before));
  const from = shell.stdout.lines.length;
  await popOut();
  // The page loads again in the same window: a new pop-out session of the same tmux session.
  await shell.stdout.waitFor(`[TerminalPopup] Reattaching to tmux session: ${session.tmuxSessionId}`, DEADLINE_MS, from);
  await sleep(500);
  assert.deepEqual(await windows(), before);
  assert.equal(windowsTitled(`Terminal: ${NAME}`).length, 1);
});

test('"Pop Back to Main Window" closes the window and the code module shows the session as its split terminal', { timeout: TEST_MS }, async () => {
  const [id] = windowsTitled(`Terminal: ${NAME}`);
  const button = await inPopup(`
    await until(() => doc.querySelector('[aria-label="Pop Back to Main Window"]'));
    const r = doc.querySelector('[aria-label="Pop Back to Main Window"]').getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  `);
  shell.xdotool('windowactivate', '--sync', id);
  shell.xdotool('mousemove', '--window', id, String(button.x), String(button.y), 'sleep', '0.2', 'click', '1');
  assert.ok(await until(() => windowsTitled(`Terminal: ${NAME}`).length === 0), 'the pop-out window closed');
  const split = await inPage(`
    await until(() => store.splitViewEnabled && document.querySelector('[data-pane="split-terminal"]'));
    return [store.splitViewEnabled, store.splitTerminalTmuxId, store.splitTerminalName];
  `);
  assert.deepEqual(split, [true, session.tmuxSessionId, NAME]);
  const windows = await inPage(`return window.__ZELVO__.core.invoke('plugin:window|get_all_windows');`);
  assert.deepEqual(windows, ['main']);
  screenshot('back');
  // The page, with the drawer listing the sessions, can still be captured by the automation server.
  const shot = await takeScreenshot();
  assert.equal(shot.status, 200, shot.text.slice(0, 200));
});

test('shown in both windows, the session takes the size of the one in use: no filler dots in the view clicked into', { timeout: TEST_MS }, async () => {
  assert.ok(await until(() => clientSizes().length === 1), 'the split terminal is the one client');
  const mainSize = windowSize();
  // The split terminal pops out through its own header: the session stays in the main window too.
  await inPage(`document.querySelector('[data-pane="split-terminal"] [aria-label="Pop Out to Window"]').click(); return true;`);
  assert.ok(await until(() => windowsTitled(`Terminal: ${NAME}`).length === 1), 'the pop-out window is shown');
  await inPopup(`return until(() => doc.querySelector('.terminal-instance') && !doc.querySelector('.terminal-has-overlay') && doc.querySelector('.xterm-rows').innerText.includes('#'));`);
  assert.ok(await until(() => clientSizes().length === 2 && windowSize() !== mainSize), `the pop-out sizes the window: ${windowSize()} of ${clientSizes()}`);
  const popupSize = windowSize();

  // A real click into the main window's split terminal: the main window is in use again.
  const main = await shell.mainWindowId();
  const target = await inPage(`
    const r = document.querySelector('[data-pane="split-terminal"] .xterm-screen').getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), pageHeight: window.innerHeight };`);
  const frame = geometry(main);
  await shell.activate(main);
  // The page fills the window below its menu bar.
  shell.xdotool('mousemove', '--window', main, String(target.x), String(target.y + frame.height - target.pageHeight), 'click', '1');
  assert.ok(await until(() => windowSize() === mainSize), `the window follows the main view: ${windowSize()} of ${clientSizes()}`);
  const fillerRows = await inPage(`
    const rows = () => document.querySelector('[data-pane="split-terminal"] .xterm-rows').innerText.split('\\n');
    await until(() => !rows().some((l) => /\\.{20,}/.test(l)));
    return rows().filter((l) => /\\.{20,}/.test(l)).length;`);
  assert.equal(fillerRows, 0, 'no filler rows in the view in use');
  screenshot('main-in-use');

  // Into the pop-out again: it sizes the window once more.
  const [popup] = windowsTitled(`Terminal: ${NAME}`);
  await shell.activate(popup);
  shell.xdotool('mousemove', '--window', popup, '200', '300', 'click', '1');
  assert.ok(await until(() => windowSize() === popupSize), `the window follows the pop-out: ${windowSize()}`);
  screenshot('popup-in-use');
});
