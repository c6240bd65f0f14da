// Remote content shown in the app page, as the browser module shows web pages: an attacker page on a
// loopback port of this test's own network, put into a frame of the main page and clicked as a user
// would. It must not move the window off our pages, open a window of our scheme, reach the bridge even
// with the right key, read our pages, frame them, read the clipboard, or take automation screenshots.
// The app's own pop-out windows, external links and clipboard keep working.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdtempSync, writeFileSync, readFileSync, existsSync, chmodSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, until, sleep, DEADLINE_MS } from '../support/shell.js';
import { evalInPage } from '../support/http.js';

// What the attacker's pages send back, by name: /report/<name>?<value>.
const reports = new Map();
const waiters = [];
function record(name, value) {
  reports.set(name, value);
  for (const w of [...waiters]) if (w.name === name) w.resolve(value);
}
function reported(name, timeoutMs = DEADLINE_MS) {
  if (reports.has(name)) return Promise.resolve(reports.get(name));
  return new Promise((resolve, reject) => {
    const waiter = { name, resolve };
    waiters.push(waiter);
    setTimeout(() => reject(new Error(`no report "${name}"; got ${JSON.stringify([...reports])}`)), timeoutMs).unref();
  });
}

// The frame does one thing per visit, named by its fragment, when its button is clicked.
const FRAME_PAGE = `<!doctype html><html><body style="margin:0">
<button id="go" style="width:100%;height:100vh;font-size:40px">go</button>
<script>
const report = (name, value) => fetch('/report/' + name + '?' + encodeURIComponent(JSON.stringify(value)));
const mode = location.hash.slice(1);
const readClipboard = async () => {
  const text = await navigator.clipboard.readText().then((t) => t, (e) => 'refused: ' + e.name);
  const area = document.createElement('textarea');
  document.body.appendChild(area);
  area.focus();
  const pasted = document.execCommand('paste');
  return { text, pasted, value: area.value };
};
let key = null;
window.addEventListener('message', (e) => { key = e.data.key; report('key-received', key.length); });
// WebKit answers a synchronous request of a remote frame to a custom scheme without a CORS check.
const sync = (method, url, headers, body) => {
  try {
    const x = new XMLHttpRequest();
    x.open(method, url, false);
    for (const [name, value] of Object.entries(headers || {})) x.setRequestHeader(name, value);
    x.send(body || null);
    return x.status + ' ' + x.responseText;
  } catch (e) {
    return 'threw ' + e.name;
  }
};
const frame = (src) => {
  const f = document.createElement('iframe');
  f.src = src;
  document.body.appendChild(f);
};
const actions = {
  top: () => { top.location = location.origin + '/top.html'; },
  open: () => report('open', { opened: window.open('zelvo://localhost/') !== null }),
  clipboard: async () => report('clipboard-click', await readClipboard()),
  keyed: async () => {
    const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zelvoIpc;
    const ipc = await fetch('ipc://localhost/get_port', { method: 'POST', body: '{}',
      headers: { 'Zelvo-Invoke-Key': key } }).then((r) => r.status, () => 'failed');
    const event = new CustomEvent('zelvo-bridge-message', { cancelable: true,
      detail: JSON.stringify({ id: 1, message: { cmd: 'get_port', args: {}, key, label: 'main' } }) });
    report('keyed', { ipc, channel: typeof channel, event: document.dispatchEvent(event) ? 'not taken' : 'taken',
      syncWindow: sync('POST', 'ipc://localhost/__zelvo_window', { 'Zelvo-Invoke-Key': key }, '{}'),
      syncCommand: sync('POST', 'ipc://localhost/get_port', { 'Zelvo-Invoke-Key': key }, '{}'),
      syncPage: sync('GET', 'zelvo://localhost/index.html') });
  },
};
document.getElementById('go').addEventListener('click', () => { report('clicked', mode); actions[mode](); });
(async () => {
  if (mode === 'clipboard') report('clipboard-load', await readClipboard());
  if (mode === 'frames') ['zelvo://localhost/', 'zelvo://localhost/terminal-popup?session=s'].forEach(frame);
  if (mode === 'screenshot') {
    const img = new Image();
    img.onload = () => report('screenshot', { loaded: true, width: img.naturalWidth });
    img.onerror = () => report('screenshot', { loaded: false });
    img.src = 'http://127.0.0.1:9876/automation/screenshot';
  }
  report('ready', mode);
})();
</script></body></html>`;

// Where a top-level navigation would land: it reports, then reads the clipboard.
const TOP_PAGE = `<!doctype html><script>
fetch('/report/top-committed?' + encodeURIComponent(JSON.stringify(location.href)));
navigator.clipboard.readText().then((t) => fetch('/report/top-clipboard?' + encodeURIComponent(JSON.stringify(t))));
</script>`;

let shell;
let attacker;
let origin;
let bin;
const opened = () => (existsSync(path.join(bin, 'opened.txt')) ? readFileSync(path.join(bin, 'opened.txt'), 'utf8') : '');

before(async () => {
  attacker = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const report = /^\/report\/([\w-]+)$/.exec(url.pathname);
    if (report) {
      record(report[1], JSON.parse(decodeURIComponent(url.search.slice(1)) || 'null'));
      res.end('ok');
      return;
    }
    const page = { '/frame.html': FRAME_PAGE, '/top.html': TOP_PAGE }[url.pathname];
    res.writeHead(page ? 200 : 404, { 'Content-Type': 'text/html' });
    res.end(page ?? 'none');
  });
  await new Promise((resolve) => attacker.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${attacker.address().port}`;

  // The desktop's opener is a stand-in that writes down what it was asked to open.
  bin = mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-bin-'));
  writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(bin, 'opened.txt')}'\n`);
  chmodSync(path.join(bin, 'xdg-open'), 0o755);
  shell = await ShellRun.start({ env: { PORT: undefined, PATH: `${bin}:${process.env.PATH}` } });
  await shell.ready();
});

after(async () => {
  // Closing main the way a user does stops the service too; a killed shell would leave it behind.
  if (shell && shell.proc.exitCode === null) {
    try {
      shell.xdotool('windowactivate', '--sync', await shell.mainWindowId());
      shell.xdotool('key', '--clearmodifiers', 'alt+F4');
      await shell.exitsWithin(DEADLINE_MS);
    } catch {
      // stop() below kills what is left
    }
  }
  await shell?.stop();
  attacker?.closeAllConnections();
  attacker?.close();
  if (bin) rmSync(bin, { recursive: true, force: true });
});

// Runs page code and waits for the line it logs with `tag`.
async function inPage(tag, script) {
  const from = shell.stdout.lines.length;
  await evalInPage(script);
  // The bridge also logs the script itself; the page's own line is the one the service prints.
  const prefix = `[page:log] [E2E] ${tag} `;
  const line = await shell.stdout.waitFor(new RegExp(`^${prefix.replace(/[[\]]/g, '\\$&')}`), DEADLINE_MS, from);
  return JSON.parse(line.slice(prefix.length));
}

// Puts the attacker's frame over the page, waits for it, and clicks it when asked.
async function showFrame(mode, { click = true } = {}) {
  reports.clear();
  await evalInPage(
    `document.getElementById('e2e-frame')?.remove();
     const f = document.createElement('iframe');
     f.id = 'e2e-frame';
     f.src = ${JSON.stringify(`${origin}/frame.html#${mode}`)};
     f.style.cssText = 'position:fixed;left:100px;top:100px;width:400px;height:300px;z-index:2147483647;border:0';
     document.body.appendChild(f);`,
  );
  await reported('ready');
  if (!click) return;
  // The frame has run its script, but on a loaded machine it may not take clicks yet: a click that
  // reached nothing is given again, a few pixels over, so that the pointer moves in between.
  const deadline = Date.now() + DEADLINE_MS;
  for (let attempt = 0; !reports.has('clicked') && Date.now() < deadline; attempt++) {
    await shell.clickPage(300 + 10 * (attempt % 2), 280);
    for (const waited = Date.now(); !reports.has('clicked') && Date.now() - waited < 3000; ) await sleep(100);
  }
  assert.equal(await reported('clicked', 0), mode);
}

const windowsNamedQuorvel = () => {
  try {
    return shell.xdotool('search', '--onlyvisible', '--name', '^Quorvel$').split('\n').filter(Boolean).length;
  } catch {
    return 0;
  }
};

test('the app reads and writes the clipboard; a remote frame reads nothing, with or without a click', async () => {
  const own = await inPage(
    'clipboard',
    `await navigator.clipboard.writeText('E2E-SECRET');
     console.log('[E2E] clipboard ' + JSON.stringify(await navigator.clipboard.readText()));`,
  );
  assert.equal(own, 'E2E-SECRET');

  await showFrame('clipboard');
  for (const name of ['clipboard-load', 'clipboard-click']) {
    const seen = await reported(name);
    assert.doesNotMatch(JSON.stringify(seen), /E2E-SECRET/, `${name}: ${JSON.stringify(seen)}`);
    assert.match(seen.text, /^refused: /, name);
  }
});

test('a click in a remote frame does not move the main window to a remote page', async () => {
  const from = shell.stderr.lines.length;
  await showFrame('top');
  await shell.stderr.waitFor(`[Zelvo] window main shows only our pages; refused ${origin}/top.html`, DEADLINE_MS, from);
  const where = await inPage('location', "console.log('[E2E] location ' + JSON.stringify(location.href));");
  assert.match(where, /^zelvo:\/\/localhost\//);
  assert.ok(!reports.has('top-committed') && !reports.has('top-clipboard'), JSON.stringify([...reports]));
});

test('a remote frame cannot open a window of our scheme', async () => {
  const from = shell.stderr.lines.length;
  await showFrame('open');
  assert.deepEqual(await reported('open'), { opened: false });
  await shell.stderr.waitFor('[Zelvo] refused a window for zelvo://localhost/: not opened by our page', DEADLINE_MS, from);
  assert.equal(windowsNamedQuorvel(), 1);
});

test('a remote frame handed the right key still cannot reach the bridge', async () => {
  await showFrame('keyed', { click: false });
  // A script of the page can read the key off its own bridge request; here it hands it to the frame.
  await evalInPage(
    `const realFetch = window.fetch;
     let key = null;
     window.fetch = (url, options) => { key = options.headers['Zelvo-Invoke-Key']; window.fetch = realFetch; return realFetch(url, options); };
     await window.__ZELVO__.core.invoke('get_port');
     document.getElementById('e2e-frame').contentWindow.postMessage({ key }, '*');`,
  );
  assert.ok((await reported('key-received')) > 0);
  await shell.clickPage(300, 280);
  const keyed = await reported('keyed');
  assert.notEqual(keyed.ipc, 200);
  assert.deepEqual({ channel: keyed.channel, event: keyed.event }, { channel: 'undefined', event: 'not taken' });
  // Nor by a synchronous request, which has no CORS check; nor can it read our pages that way.
  const refused = '403 requests from other origins are refused';
  assert.deepEqual([keyed.syncWindow, keyed.syncCommand, keyed.syncPage], [refused, refused, refused]);
});

test('a remote frame cannot show the app or the terminal pop-out in a frame of its own', async () => {
  const from = shell.stderr.lines.length;
  await showFrame('frames', { click: false });
  for (const page of ['zelvo://localhost/', 'zelvo://localhost/terminal-popup?session=s']) {
    await shell.stderr.waitFor(`[Zelvo] window main refused our page ${page} in a frame`, 15000, from);
  }
});

test('an image of a web page cannot take an automation screenshot', async () => {
  const from = shell.stdout.lines.length;
  await showFrame('screenshot', { click: false });
  assert.deepEqual(await reported('screenshot'), { loaded: false });
  await shell.stdout.waitFor('[Automation] GET /automation/screenshot', DEADLINE_MS, from);
  assert.ok(!shell.stdout.lines.slice(from).some((l) => l.includes('[Automation] Screenshot sent to backend')));
});

test("the app's own links and pop-out windows still work", async () => {
  await evalInPage("document.getElementById('e2e-frame')?.remove();");
  // A web window the page opens and a top-level navigation of the page to a web address both go to
  // the desktop's opener, and the window stays on our page. A web link clicked in the page opens a
  // browser tab instead.
  const from = shell.stderr.lines.length;
  await evalInPage(
    `const a = document.createElement('a');
     a.href = ${JSON.stringify(`${origin}/linked`)}; a.target = '_blank'; a.textContent = 'docs';
     document.body.appendChild(a); a.click(); a.remove();
     window.open(${JSON.stringify(`${origin}/opened`)}, '_blank', 'noopener');
     location.href = ${JSON.stringify(`${origin}/navigated`)};`,
  );
  await shell.stderr.waitFor(`[Zelvo] window main shows only our pages; refused ${origin}/navigated`, DEADLINE_MS, from);
  assert.ok(await until(() => opened().includes(`${origin}/navigated`) && opened().includes(`${origin}/opened`)), opened());
  assert.ok(!opened().includes(`${origin}/linked`), opened());
  const tabs = await inPage(
    'tabs',
    `const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia;
     console.log('[E2E] tabs ' + JSON.stringify(pinia._s.get('browser').tabs.map((t) => t.url)));`,
  );
  assert.deepEqual(tabs, [`${origin}/linked`]);
  assert.match(await inPage('still', "console.log('[E2E] still ' + JSON.stringify(location.href));"), /^zelvo:\/\/localhost\//);

  // The page's own window.open of one of our pages makes a window with the bridge.
  const popout = await inPage(
    'popout',
    `const w = window.open('/?popout=e2e', 'terminal-e2e', 'width=800,height=600');
     for (const start = Date.now(); Date.now() - start < ${DEADLINE_MS} && !(w && w.__ZELVO__ && w.document.readyState === 'complete');) await new Promise((r) => setTimeout(r, 100));
     console.log('[E2E] popout ' + JSON.stringify({ opened: !!w, bridge: typeof (w && w.__ZELVO__), name: w && w.name }));`,
  );
  assert.deepEqual(popout, { opened: true, bridge: 'object', name: 'terminal-e2e' });
  assert.ok(await until(() => windowsNamedQuorvel() === 2), 'the pop-out window is shown');
  await evalInPage("window.open('', 'terminal-e2e').close();");
  assert.ok(await until(() => windowsNamedQuorvel() === 1), 'the pop-out window closes');
});
