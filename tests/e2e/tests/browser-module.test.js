// The browser module in the real shell: a web link clicked in the app page opens a browser tab (not the
// desktop's opener), the tab shows the http page in a frame and is named by the page's host, and that
// page sees no trace of the shell: no global object, no answer from the command bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, until, DEADLINE_MS } from '../support/shell.js';
import { screenshot as takeScreenshot } from '../support/http.js';
import { pageRunner } from '../support/page.js';

const shotsDir = path.join(tmpdir(), 'quorvel-e2e-shots');

// The page in the tab reports what it can reach as /report?<json>.
const PROBE_PAGE = `<!doctype html><html><head><title>Probe page</title></head><body><h1>Probe</h1><script>
(async () => {
  const settle = (promise) => Promise.race([promise, new Promise((r) => setTimeout(() => r('no answer'), 3000))]);
  const ipc = await settle(fetch('ipc://localhost/get_port', { method: 'POST', body: '{}' })
    .then((r) => 'status ' + r.status, (e) => 'failed: ' + e.name));
  const handlers = window.webkit && window.webkit.messageHandlers;
  let handler = 'absent';
  if (handlers && handlers.zelvoIpc) {
    handler = await settle(Promise.resolve(handlers.zelvoIpc.postMessage({ cmd: 'get_port', args: {}, label: 'main' }))
      .then((answer) => 'answered ' + JSON.stringify(answer), (e) => 'refused: ' + e));
  }
  const event = new CustomEvent('zelvo-bridge-message', { cancelable: true,
    detail: JSON.stringify({ id: 1, message: { cmd: 'get_port', args: {}, label: 'main' } }) });
  const report = {
    zelvo: typeof window.__ZELVO__,
    automation: typeof window.__ZELVO_AUTOMATION__,
    ipc,
    handler,
    bridgeEvent: document.dispatchEvent(event) ? 'not taken' : 'taken',
    framed: window !== window.top,
  };
  fetch('/report?' + encodeURIComponent(JSON.stringify(report)));
})();
</script></body></html>`;

let shell;
let inPage;
let server;
let origin;
let bin;
let report = null;
const opened = () => (existsSync(path.join(bin, 'opened.txt')) ? readFileSync(path.join(bin, 'opened.txt'), 'utf8') : '');

before(async () => {
  server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/report') {
      report = JSON.parse(decodeURIComponent(url.search.slice(1)));
      res.end('ok');
      return;
    }
    const page = { '/probe.html': PROBE_PAGE, '/hello.html': '<!doctype html><title>Hello</title><h1>Hello</h1>' }[url.pathname];
    res.writeHead(page ? 200 : 404, { 'Content-Type': 'text/html' });
    res.end(page ?? 'none');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  // The desktop's opener writes down what it was asked to open: a web link must not get there.
  bin = mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-bin-'));
  writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(bin, 'opened.txt')}'\n`);
  chmodSync(path.join(bin, 'xdg-open'), 0o755);
  shell = await ShellRun.start({ env: { PORT: undefined, PATH: `${bin}:${process.env.PATH}` } });
  inPage = pageRunner(shell, { prelude: PRELUDE });
  await shell.ready();
});

after(async () => {
  await shell?.stop();
  server?.closeAllConnections();
  server?.close();
  if (bin) rmSync(bin, { recursive: true, force: true });
});

// What the page code of this file finds at hand: the browser store.
const PRELUDE = `
     const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia;
     const until = async (check, ms = ${DEADLINE_MS}) => {
       for (const start = Date.now(); Date.now() - start < ms; await new Promise((r) => setTimeout(r, 100))) {
         if (await check()) return true;
       }
       console.warn('[E2E] a wait in the page ran out after ' + ms + ' ms: ' + String(check).slice(0, 160));
       return false;
     };
     // The browser store is made when the module is first used: until a tab opens it may not be there yet.
     await until(() => document.querySelector('[data-module="browser"]'));
     const browser = pinia._s.get('browser');
     // Types an address into the active tab's field and presses Enter.
     const typeAddress = (text) => {
       const input = document.querySelector('input[data-test="browser-address"]');
       input.value = text;
       input.dispatchEvent(new Event('input', { bubbles: true }));
       input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
     };
     // What the tab says in place of its page: the reason and the address.
     const failure = () => {
       const shown = document.querySelector('[data-test="browser-failure"]');
       return shown && [...shown.querySelectorAll('div')].map((line) => line.textContent.trim());
     };`;

test('a web link clicked in the page opens a browser tab whose http page reaches nothing of the shell', async () => {
  const probe = `${origin}/probe.html`;
  // A link with an image in it, over the page, clicked with the real pointer.
  await inPage(`
    const a = document.createElement('a');
    a.id = 'e2e-link';
    a.href = ${JSON.stringify(probe)};
    a.style.cssText = 'position:fixed;left:100px;top:100px;width:400px;height:300px;z-index:2147483647;background:#345;color:white;font-size:32px';
    a.innerHTML = '<img alt="" width="40" height="40"> Probe link';
    document.body.appendChild(a);
    return true;`);
  const from = shell.stdout.lines.length;
  await shell.clickPage(300, 280);
  await shell.stdout.waitFor(`[LinkInterceptor] Intercepted link click: ${probe}`, DEADLINE_MS, from);
  await inPage("document.getElementById('e2e-link').remove(); return true;");

  assert.ok(await until(() => report !== null, DEADLINE_MS), 'the page in the tab reported');
  assert.deepEqual(report, { zelvo: 'undefined', automation: 'undefined', ipc: report.ipc, handler: 'absent', bridgeEvent: 'not taken', framed: true });
  assert.doesNotMatch(report.ipc, /^status 200$/);

  const state = await inPage(`
    await until(() => browser.activeTab && !browser.activeTab.loading && browser.activeTab.title === '127.0.0.1');
    const frame = document.querySelector('[data-test="browser-frame"]');
    return {
      tabs: browser.tabs.map((t) => ({ url: t.url, title: t.title, loading: t.loading })),
      module: document.querySelector('[data-module="browser"]').getAttribute('aria-selected'),
      frame: frame && frame.getAttribute('src'),
      sandbox: frame && frame.getAttribute('sandbox'),
      strip: [...document.querySelectorAll('.browser-panel__tab-title')].map((el) => el.textContent),
      location: location.href,
    };`);
  assert.deepEqual(state.tabs, [{ url: probe, title: '127.0.0.1', loading: false }]);
  assert.equal(state.module, 'true');
  assert.equal(state.frame, probe);
  assert.equal(state.sandbox, 'allow-scripts allow-same-origin allow-forms allow-popups allow-modals');
  assert.deepEqual(state.strip, ['127.0.0.1']);
  assert.match(state.location, /^zelvo:\/\/localhost\//);
  assert.equal(opened(), '');

  const shot = await takeScreenshot();
  assert.equal(shot.status, 200);
  mkdirSync(shotsDir, { recursive: true });
  writeFileSync(path.join(shotsDir, 'browser-tab.png'), shot.buffer);
});

test('"New Tab" frames the product site, served by the service, named by its host; it opens externally on request', async () => {
  const state = await inPage(`
    [...document.querySelectorAll('[data-view="browser-navigation"] button')].find((b) => b.textContent.includes('New Tab')).click();
    await until(() => browser.tabs.length === 2 && !browser.activeTab.loading);
    const frame = document.querySelector('[data-test="browser-frame"]');
    return { active: { url: browser.activeTab.url, title: browser.activeTab.title }, frame: frame.getAttribute('src') };`);
  assert.deepEqual(state, {
    active: { url: 'http://localhost:4446/site/', title: 'localhost' },
    frame: 'http://localhost:4446/site/',
  });
  await inPage(`document.querySelector('.browser-view button[aria-label="Open in external browser"]').click(); return true;`);
  assert.ok(await until(() => opened().includes('http://localhost:4446/site/')), opened());
  assert.equal(opened(), 'http://localhost:4446/site/\n');
});

test('a loopback address typed without a scheme opens over http; a load that fails says so instead of loading for ever', async () => {
  const { port } = new URL(origin);
  const typed = await inPage(`
    typeAddress('127.0.0.1:${port}/hello.html');
    await until(() => !browser.activeTab.loading);
    return { url: browser.activeTab.url, title: browser.activeTab.title, failure: failure() };`);
  assert.deepEqual(typed, { url: `${origin}/hello.html`, title: '127.0.0.1', failure: null });

  // Nothing listens on port 1, and the test's server does not speak TLS: the frame fires no event.
  for (const address of ['127.0.0.1:1/', `https://127.0.0.1:${port}/hello.html`]) {
    const failed = await inPage(`
      typeAddress(${JSON.stringify(address)});
      await until(() => failure() !== null && !browser.activeTab.loading);
      return { url: browser.activeTab.url, loading: browser.activeTab.loading, failure: failure(),
        reload: !!document.querySelector('[data-test="browser-reload"]') };`);
    const url = address.startsWith('https://') ? address : `http://${address}`;
    assert.deepEqual(failed, { url, loading: false, failure: ['This page could not be loaded', url], reload: true });
  }
  const shot = await takeScreenshot();
  assert.equal(shot.status, 200);
  writeFileSync(path.join(shotsDir, 'browser-failed-load.png'), shot.buffer);
});
