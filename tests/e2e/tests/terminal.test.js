// A terminal in the real shell: the app's page gets a tmux shell from the service; after a reload the
// terminal store adopts that session, and the shell survives a service restart while discovery keeps its
// record through the polls that fail meanwhile.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive, until, DEADLINE_MS, TEST_MS } from '../support/shell.js';
import { evalInPage } from '../support/http.js';

const ENV = 'e2e-env';
let shell;
let tmuxDir;

// The page's terminal store, reached through the application's store container.
const STORE = "document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia._s.get('terminal')";
// Page lines are told apart from the bridge's echo of the script: the tag is joined at run time.
const SAY = "const say = (tag, text) => console.log('[E2E] ' + tag + ' ' + text);";

// Page code that opens /ws/terminal for a tmux session as the app's page, types, and waits for a text.
function typeInSession(tmuxSessionId, input, expected, tag) {
  return `
    const ws = new WebSocket('ws://127.0.0.1:4446/ws/terminal');
    let out = '';
    const done = new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error('no ' + ${JSON.stringify(expected)} + ' in ' + JSON.stringify(out.slice(-200)))), ${DEADLINE_MS});
      ws.onmessage = (e) => {
        if (typeof e.data === 'string' && e.data.startsWith('{"type":"started"')) ws.send(${JSON.stringify(input)});
        else out += e.data;
        if (out.includes(${JSON.stringify(expected)})) resolve();
      };
      ws.onerror = () => reject(new Error('socket error'));
    });
    ws.onopen = () => ws.send(JSON.stringify({ type: 'start', projectId: '${ENV}', repoName: '${ENV}',
      tmuxSessionId: ${JSON.stringify(tmuxSessionId)}, cols: 100, rows: 30 }));
    try { await done; say('${tag}', 'ok'); } catch (e) { say('${tag}', 'failed: ' + e.message); }
    ws.close(1000);`;
}

async function run(script, tag, timeoutMs = 2 * DEADLINE_MS) {
  const from = shell.stdout.lines.length;
  await evalInPage(SAY + script);
  return shell.stdout.waitFor(new RegExp(`\\[E2E\\] ${tag} `), timeoutMs, from);
}

async function openTerminalOverlay() {
  const from = shell.stdout.lines.length;
  // The automation bridge is ready before the layout has mounted its tab bar.
  await evalInPage(
    "let tab = null;" +
      `for (const start = Date.now(); Date.now() - start < ${DEADLINE_MS} && !(tab = document.querySelector('[data-overlay="terminal"]'));) await new Promise((r) => setTimeout(r, 100));` +
      'tab.click();',
  );
  await shell.stdout.waitFor('[Terminal] Started session discovery polling (refs: 1 )', DEADLINE_MS, from);
}

async function sessionRecord(tmuxSessionId, tag) {
  const line = await run(
    `const s = ${STORE}.sessions.filter((x) => x.tmuxSessionId === ${JSON.stringify(tmuxSessionId)});
     say('${tag}', JSON.stringify(s.map(({ id, name, type, environmentId, state }) => ({ id, name, type, environmentId, state }))));`,
    tag,
  );
  return JSON.parse(line.slice(line.indexOf(`[E2E] ${tag} `) + tag.length + 7));
}

before(async () => {
  tmuxDir = mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-tmux-'));
  shell = await ShellRun.start({ env: { PORT: undefined, TMUX_TMPDIR: tmuxDir, HISTFILE: '' } });
  await shell.ready();
  mkdirSync(path.join(shell.home, 'Quorvel', ENV), { recursive: true });
});

after(async () => {
  // Closing main stops the service the shell started last; a killed shell would leave it running.
  const servicePid = shell?.serviceChildPid();
  if (shell && shell.proc.exitCode === null) {
    const id = await shell.mainWindowId();
    shell.xdotool('windowactivate', '--sync', id);
    shell.xdotool('key', '--clearmodifiers', 'alt+F4');
    await shell.exitsWithin(DEADLINE_MS);
  }
  await shell?.stop();
  if (servicePid && isAlive(servicePid)) process.kill(servicePid, 'SIGKILL');
  spawnSync('tmux', ['-L', 'quorvel', 'kill-server'], { env: { ...process.env, TMUX_TMPDIR: tmuxDir }, stdio: 'ignore' });
  rmSync(tmuxDir, { recursive: true, force: true });
});

let tmuxSessionId;
let adoptedId;

test('the page gets a shell in the environment folder', { timeout: TEST_MS }, async () => {
  await openTerminalOverlay();
  const line = await run(
    `const store = ${STORE};
     const s = store.createSession({ environmentId: '${ENV}' });
     say('created', s.tmuxSessionId);`,
    'created',
  );
  tmuxSessionId = line.split('[E2E] created ')[1];
  assert.match(tmuxSessionId, /^sess-\d+-[0-9a-z]+$/);
  const typed = await run(typeInSession(tmuxSessionId, 'export QV_E2E=alive-$((40+2)); echo "in $PWD: QV$((1+1))"\r', `in ${shell.home}/Quorvel/${ENV}: QV2`, 'first'), 'first');
  assert.match(typed, /first ok/);
});

test('after a reload the store adopts the session, and its shell is the same', { timeout: TEST_MS }, async () => {
  const from = shell.stdout.lines.length;
  await evalInPage('location.reload();');
  await shell.ready(from);
  await openTerminalOverlay();
  await shell.stdout.waitFor(`[Terminal] Discovered tmux session: ${tmuxSessionId} (unnamed)`, DEADLINE_MS, from);
  const [adopted, ...more] = await sessionRecord(tmuxSessionId, 'adopted');
  assert.deepEqual(more, []);
  assert.deepEqual({ ...adopted, id: undefined }, { id: undefined, name: 'Terminal 1', type: 'container', environmentId: ENV, state: 'disconnected' });
  adoptedId = adopted.id;
  const typed = await run(typeInSession(tmuxSessionId, 'echo "still $QV_E2E"\r', 'still alive-42', 'again'), 'again');
  assert.match(typed, /again ok/);
});

test('the shell survives a service restart, and discovery keeps its record through a failed listing', { timeout: TEST_MS }, async () => {
  const servicePid = shell.serviceChildPid();
  assert.ok(servicePid);
  process.kill(servicePid, 'SIGTERM');
  // The shell reaps its child only when its window goes: a zombie counts as stopped.
  assert.ok(await until(() => !isAlive(servicePid), DEADLINE_MS), 'the service stopped');
  // A discovery run now fails to list; page lines cannot reach the log, so the result waits in the page.
  await evalInPage(
    `const store = ${STORE};
     await store.discoverTmuxSessions();
     window.__e2eDuringOutage = JSON.stringify(store.sessions.filter((s) => s.tmuxSessionId).map((s) => s.id));`,
  );
  const from = shell.stdout.lines.length;
  await evalInPage("window.__ZELVO__.core.invoke('start_backend_cmd', {});");
  await shell.stdout.waitFor('Backend ready on port 4446', DEADLINE_MS, from);
  const outage = await run("say('outage', window.__e2eDuringOutage);", 'outage');
  assert.deepEqual(JSON.parse(outage.split('[E2E] outage ')[1]), [adoptedId]);
  await run(`await ${STORE}.discoverTmuxSessions(); say('ran', 'discovery');`, 'ran');
  const records = await sessionRecord(tmuxSessionId, 'kept');
  assert.deepEqual(records.map((r) => r.id), [adoptedId], 'the same record, not a new adoption');
  assert.ok(!shell.stdout.lines.slice(from).some((l) => l.includes('[Terminal] Discovered tmux session:')));
  const typed = await run(typeInSession(tmuxSessionId, 'echo "after restart $QV_E2E"\r', 'after restart alive-42', 'restart'), 'restart');
  assert.match(typed, /restart ok/);
});
