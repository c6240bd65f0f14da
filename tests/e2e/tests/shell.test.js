// One shell started as a user starts it: it starts the service, opens "main", answers automation requests
// and menu keys, and stops the service when its window closes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive, processGone, until, sleep, DEADLINE_MS, TEST_MS, STARTUP_MS } from '../support/shell.js';
import { request, execute, evalInPage, screenshot as takeScreenshot } from '../support/http.js';

const shotsDir = path.join(tmpdir(), 'quorvel-e2e-shots');

let shell;
let servicePid;

before(async () => {
  shell = await ShellRun.start({ env: { PORT: undefined } });
  await shell.stdout.waitFor('[Automation] HTTP server listening on http://127.0.0.1:9876', STARTUP_MS);
});

after(async () => {
  await shell?.stop();
});

test('start-up starts the service from the repository, waits for it, then starts automation', async () => {
  const expected = [
    'Starting native backend on port 4446...',
    'Using backend at: backend/services/native-backend',
    'Using system Node.js',
    'Waiting for backend to be ready...',
    'Backend ready on port 4446',
    '[Automation] Plugin initialized - HTTP server starting on port 9876',
  ];
  const positions = expected.map((line) => shell.stdout.lines.indexOf(line));
  assert.ok(positions.every((p) => p >= 0), `missing lines in:\n${shell.stdout.lines.join('\n')}`);
  assert.deepEqual([...positions].sort((a, b) => a - b), positions, 'the lines come in this order');
  assert.ok(!shell.stderr.has('Warning: '), shell.stderr.lines.join('\n'));

  servicePid = shell.serviceChildPid();
  assert.ok(servicePid, 'the service runs as the shell\'s child');
  assert.ok(isAlive(servicePid));
});

test('the main window is titled Quorvel and opens maximised', async () => {
  const id = await shell.mainWindowId();
  const geometry = shell.xdotool('getwindowgeometry', '--shell', id);
  const width = Number(/WIDTH=(\d+)/.exec(geometry)[1]);
  const height = Number(/HEIGHT=(\d+)/.exec(geometry)[1]);
  assert.ok(width >= 1500 && height >= 900, `maximised on a 1600x1000 screen, got ${width}x${height}`);
});

test('health, exact targets, OPTIONS and the refusals', async () => {
  const health = await request('GET', '/automation/health');
  assert.equal(health.status, 200);
  assert.equal(health.text, '{"port":9876,"status":"ok","version":"0.2.0"}');
  assert.equal(health.headers['content-type'], 'application/json');
  assert.equal(health.headers['access-control-allow-origin'], '*');
  assert.equal(health.headers['access-control-allow-methods'], 'GET, POST, OPTIONS');
  assert.equal(health.headers['access-control-allow-headers'], 'Content-Type');

  const cases = [
    ['GET', '/automation/health?x=1', {}, 404],
    ['GET', '/automation/health/', {}, 404],
    ['HEAD', '/automation/health', {}, 404],
    ['DELETE', '/automation/health', {}, 404],
    ['OPTIONS', '/anything', {}, 204],
    ['GET', '/automation/health', { Origin: 'http://example.com' }, 403],
    ['OPTIONS', '/automation/execute', { Origin: 'null' }, 403],
    ['GET', '/automation/health', { Host: 'rebound.example:9876' }, 403],
  ];
  for (const [method, target, headers, status] of cases) {
    const r = await request(method, target, { headers });
    assert.equal(r.status, status, `${method} ${target} ${JSON.stringify(headers)}`);
    if (status === 404 && method !== 'HEAD') assert.equal(r.text, '{"error":"Not found"}');
    if (status === 204) assert.equal(r.text, '');
  }
  await shell.stdout.waitFor('[Automation] HEAD /automation/health');
});

test('execute refuses bad bodies and answers without waiting for the command', async () => {
  const bad = [
    ['{"command":5}', "Missing 'command' field"],
    ['not json', 'Invalid JSON: '],
  ];
  for (const [body, error] of bad) {
    const r = await request('POST', '/automation/execute', { body });
    assert.equal(r.status, 400);
    assert.ok(JSON.parse(r.text).error.startsWith(error), r.text);
  }
  // A huge body and a request that is not HTTP at all are refused by the server, which goes on serving.
  const huge = await request('POST', '/automation/execute', { body: 'x'.repeat(20 * 1024 * 1024) }).catch(() => null);
  assert.ok(huge === null || huge.status >= 400);
  await new Promise((resolve) => {
    const socket = net.connect(9876, '127.0.0.1', () => socket.end('\x00\x01 garbage\r\n\r\n'));
    socket.on('close', resolve).on('error', resolve).resume();
  });
  assert.equal((await request('GET', '/automation/health')).status, 200);

  const r = await execute('noSuchCommand');
  assert.equal(r.status, 200);
  assert.equal(r.text, '{"command":"noSuchCommand","message":"Command executed","success":true}');
});

test('a command reaches the page bridge and its result is logged by the page', async () => {
  await shell.ready();
  const from = shell.stdout.lines.length;
  await execute('getTitle');
  await shell.stdout.waitFor(/\[Automation\] Result: Quorvel/, DEADLINE_MS, from);

  // A quote in the command stays part of the command text.
  await execute("it's");
  await evalInPage("console.log('[E2E] last ' + JSON.stringify(window.__ZELVO_AUTOMATION__._lastResult))");
  await shell.stdout.waitFor(`[E2E] last {"success":false,"error":"Unknown command: it's"}`, DEADLINE_MS, from);
});

test('a screenshot of the page comes back as PNG bytes', async () => {
  const r = await takeScreenshot();
  assert.equal(r.status, 200, r.text.slice(0, 200));
  assert.equal(r.headers['content-type'], 'image/png');
  assert.deepEqual([...r.buffer.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
});

test('auto-complete aids are off in the main page', async () => {
  const from = shell.stdout.lines.length;
  await evalInPage(
    "const i = document.createElement('input'); document.body.appendChild(i);" +
      'await new Promise((r) => setTimeout(r, 50));' +
      "console.log('[E2E] autocomplete ' + [document.body.getAttribute('spellcheck'), i.getAttribute('autocomplete')," +
      " i.getAttribute('autocorrect'), i.getAttribute('autocapitalize'), i.getAttribute('spellcheck')].join(','));" +
      'i.remove();',
  );
  await shell.stdout.waitFor('[E2E] autocomplete false,off,off,off,false', DEADLINE_MS, from);
});

test('Ctrl+comma raises native-open-settings in main', async () => {
  const from = shell.stdout.lines.length;
  await evalInPage(
    "window.addEventListener('native-open-settings', () => console.log('[E2E] settings event'), { once: true });" +
      "console.log('[E2E] listening');",
  );
  await shell.stdout.waitFor('[E2E] listening', DEADLINE_MS, from);
  await shell.press('ctrl+comma');
  await shell.stdout.waitFor('[E2E] settings event', DEADLINE_MS, from);

  // The page answers the event: its settings dialog is open. Close it again for the next tests.
  const after = shell.stdout.lines.length;
  await evalInPage(
    `for (const start = Date.now(); Date.now() - start < ${DEADLINE_MS} && !document.querySelector('.settings-modal');) await new Promise((r) => setTimeout(r, 100));` +
      "const modal = document.querySelector('.settings-modal');" +
      "console.log('[E2E] settings dialog ' + (modal ? 'open' : 'missing'));" +
      "modal?.querySelector('button[aria-label=\"Close settings\"]')?.click();",
  );
  await shell.stdout.waitFor('[E2E] settings dialog open', DEADLINE_MS, after);
});

test('Ctrl+R reloads the page in main', async () => {
  await evalInPage("window.__e2eMarker = 'before'; console.log('[E2E] marked');");
  await shell.stdout.waitFor('[E2E] marked');
  const from = shell.stdout.lines.length;
  await shell.press('ctrl+r');
  await shell.ready(from);
  const after = shell.stdout.lines.length;
  await evalInPage("console.log('[E2E] marker ' + (window.__e2eMarker || 'gone'));");
  await shell.stdout.waitFor('[E2E] marker gone', DEADLINE_MS, after);
});

test('Ctrl+R that the page handles itself reaches the page and does not reload', async () => {
  const from = shell.stdout.lines.length;
  await evalInPage(
    "window.__e2eMarker = 'kept';" +
      "window.addEventListener('keydown', function onKey(e) { if (e.ctrlKey && e.key === 'r') {" +
      " e.preventDefault(); window.removeEventListener('keydown', onKey); console.log('[E2E] page took ctrl+r'); } });" +
      "console.log('[E2E] key listener');",
  );
  await shell.stdout.waitFor('[E2E] key listener', DEADLINE_MS, from);
  await shell.clickPage(200, 800); // as a user clicks into a terminal before typing
  await shell.press('ctrl+r');
  await shell.stdout.waitFor('[E2E] page took ctrl+r', DEADLINE_MS, from);
  await sleep(1000);
  const after = shell.stdout.lines.length;
  await evalInPage("console.log('[E2E] marker now ' + (window.__e2eMarker || 'gone'));");
  await shell.stdout.waitFor('[E2E] marker now kept', DEADLINE_MS, after);
});

// GTK's popup menus: the shell's visible windows other than main.
function popupMenus(main) {
  try {
    return shell.xdotool('search', '--onlyvisible', '--class', 'quorvel').split('\n').filter((id) => id && id !== main);
  } catch {
    return [];
  }
}

test("a right-click shows none of the web view's menu on the page; a text field keeps its editing menu; the page's own menus work", async () => {
  // Three targets, tall enough that the menu bar above the page does not matter.
  const from = shell.stdout.lines.length;
  await evalInPage(
    `const box = document.createElement('div');
     box.id = 'e2e-menus';
     box.innerHTML = '<div id="e2e-plain" style="position:fixed;left:100px;top:200px;width:400px;height:140px;z-index:99999;background:#335">plain</div>' +
       '<div id="e2e-own" style="position:fixed;left:100px;top:360px;width:400px;height:140px;z-index:99999;background:#533">own menu</div>' +
       '<input id="e2e-field" value="some text" style="position:fixed;left:100px;top:520px;width:400px;height:140px;z-index:99999;font-size:30px">';
     document.body.appendChild(box);
     document.addEventListener('contextmenu', (e) => console.log('[E2E] contextmenu on ' + e.target.id), true);
     document.getElementById('e2e-own').addEventListener('contextmenu', (e) => { e.preventDefault(); console.log('[E2E] own menu'); });
     document.getElementById('e2e-own').addEventListener('mousedown', (e) => console.log('[E2E] pressed ' + e.button));
     console.log('[E2E] menu targets');`,
  );
  await shell.stdout.waitFor('[E2E] menu targets', DEADLINE_MS, from);
  const main = await shell.mainWindowId();
  shell.xdotool('windowactivate', '--sync', main);
  const click = (y, button) => shell.xdotool('mousemove', '--window', main, '300', String(y), 'click', String(button));

  click(290, 3);
  await shell.stdout.waitFor('[E2E] contextmenu on e2e-plain', DEADLINE_MS, from);
  // A menu of the web view would hold the pointer, and this click would only close it.
  click(450, 1);
  await shell.stdout.waitFor('[E2E] pressed 0', DEADLINE_MS, from);
  click(450, 3);
  await shell.stdout.waitFor('[E2E] own menu', DEADLINE_MS, from);
  assert.deepEqual(popupMenus(main), []);

  click(610, 3);
  assert.ok(await until(() => popupMenus(main).length === 1), 'the text field shows its menu');
  mkdirSync(shotsDir, { recursive: true });
  execFileSync('import', ['-window', 'root', path.join(shotsDir, 'text-field-menu.png')], { env: { ...process.env, DISPLAY: shell.display } });
  shell.xdotool('key', 'Escape');
  assert.ok(await until(() => popupMenus(main).length === 0), 'the menu closes');
  await evalInPage("document.getElementById('e2e-menus').remove();");
});

// The X window id of the external window. A search can trip over main's window while X is still
// tearing it down, so it is asked again until it answers.
async function externalWindowId() {
  let id = '';
  await until(() => {
    try {
      id = shell.xdotool('search', '--onlyvisible', '--name', '^E2E External$').split('\n')[0];
    } catch {
      id = '';
    }
    return id !== '';
  });
  assert.ok(id, 'the external window is there');
  return id;
}

// Calls native commands through the page's command bridge and returns what each answered.
async function invokeAll(calls) {
  const from = shell.stdout.lines.length;
  const tag = `[E2E] native ${Date.now()}`;
  await evalInPage(
    `const out = [];
     for (const [cmd, args] of ${JSON.stringify(calls)}) {
       try { out.push({ ok: await window.__ZELVO__.core.invoke(cmd, args) }); }
       catch (e) { out.push({ err: typeof e === 'string' ? e : String((e && e.message) || e) }); }
     }
     console.log(${JSON.stringify(tag)} + ' ' + JSON.stringify(out));`,
  );
  // The bridge also logs the script itself; the answer line is the one with the array after the tag.
  const line = await shell.stdout.waitFor(`${tag} [`, DEADLINE_MS, from);
  return JSON.parse(line.slice(line.indexOf(tag) + tag.length + 1));
}

test('the native commands answer the main page', async () => {
  const answers = await invokeAll([
    ['get_port', { ignored: true }],
    ['check_backend', {}],
    ['get_portx', {}],
    ['automation_screenshot_data', {}],
    ['automation_screenshot_data', { data: 5 }],
    ['open_native_window', { url: 'example.com', title: 'x' }],
    ['open_native_window', { url: 'http://127.0.0.1:4446/' }],
    ['start_backend_cmd', {}],
  ]);
  assert.deepEqual(answers[7], { ok: null });
  assert.ok(shell.stdout.has('Backend already running on port 4446'), 'the running service is found again');
  assert.deepEqual(answers.slice(0, 3), [{ ok: 4446 }, { ok: true }, { err: 'Command get_portx not found' }]);
  assert.match(answers[3].err, /^invalid args `data` for command `automation_screenshot_data`: .*missing required key data/);
  assert.match(answers[4].err, /^invalid args `data` for command `automation_screenshot_data`: /);
  assert.match(answers[5].err, /^Invalid URL: ./);
  assert.match(answers[6].err, /^invalid args `title` for command `open_native_window`: .*missing required key title/);
});

test('open_native_window opens an external window; open_settings raises the event in the caller', async () => {
  const from = shell.stdout.lines.length;
  await evalInPage(
    "window.addEventListener('native-open-settings', () => console.log('[E2E] settings from command'), { once: true });",
  );
  const answers = await invokeAll([
    ['open_settings', {}],
    ['open_native_window', { url: 'http://127.0.0.1:4446/', title: 'E2E External' }],
  ]);
  assert.deepEqual(answers, [{ ok: null }, { ok: null }]);
  await shell.stdout.waitFor('[E2E] settings from command', DEADLINE_MS, from);
  assert.ok(
    await until(() => {
      try {
        return shell.xdotool('search', '--onlyvisible', '--name', '^E2E External$').length > 0;
      } catch {
        return false;
      }
    }),
    'the external window is shown',
  );

  // Settings acts on main even while the external window has the focus.
  const before = shell.stdout.lines.length;
  await evalInPage(
    "window.addEventListener('native-open-settings', () => console.log('[E2E] settings while external'), { once: true });" +
      "console.log('[E2E] armed');",
  );
  await shell.stdout.waitFor('[E2E] armed', DEADLINE_MS, before);
  const external = await externalWindowId();
  shell.xdotool('windowactivate', '--sync', external);
  shell.xdotool('key', '--clearmodifiers', 'ctrl+comma');
  await shell.stdout.waitFor('[E2E] settings while external', DEADLINE_MS, before);
});

test('closing main stops and reaps the service even while an external window stays open', { timeout: TEST_MS }, async () => {
  assert.ok(servicePid && isAlive(servicePid));
  const id = await shell.mainWindowId();
  shell.xdotool('windowactivate', '--sync', id);
  shell.xdotool('key', '--clearmodifiers', 'alt+F4');
  await shell.stdout.waitFor('Stopping backend...', DEADLINE_MS);
  assert.ok(await until(() => processGone(servicePid), DEADLINE_MS), 'the service child is gone, not a zombie');

  // The external window keeps the application alive; with main gone the custom items do nothing.
  const external = await externalWindowId();
  shell.xdotool('windowactivate', '--sync', external);
  for (const keys of ['ctrl+r', 'ctrl+shift+r', 'ctrl+comma', 'ctrl+alt+i']) shell.xdotool('key', '--clearmodifiers', keys);
  await sleep(500);
  assert.equal(shell.proc.exitCode, null);
  assert.ok(!shell.stderr.has(/CRITICAL|Segmentation/), shell.stderr.lines.join('\n'));

  // Closing it ends the program normally.
  shell.xdotool('key', '--clearmodifiers', 'alt+F4');
  const { code } = await shell.exitStatus();
  assert.equal(code, 0);
  assert.equal(shell.stdout.lines.filter((l) => l === 'Stopping backend...').length, 1);
});
