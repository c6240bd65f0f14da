// Plugins in the real shell: the fixture added on the Plugins page from its loopback address, and a
// development plugin created there, both become module tabs; after a restart the fixture is back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive, processGone, repoRoot, until, DEADLINE_MS } from '../support/shell.js';
import { screenshot as takeScreenshot } from '../support/http.js';
import { pageRunner } from '../support/page.js';

const APP_ORIGIN = 'zelvo://localhost';
const shotsDir = path.join(os.tmpdir(), 'quorvel-e2e-shots');

let home;
let fixtures;
let shell;
let inPage;

// The hello fixture on a loopback port, readable by the app's page.
function serveFixtures() {
  const root = path.join(repoRoot, 'tests', 'fixtures', 'plugins');
  const server = http.createServer((req, res) => {
    if (req.headers.origin === APP_ORIGIN) res.setHeader('Access-Control-Allow-Origin', APP_ORIGIN);
    const file = path.join(root, path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) return res.writeHead(404).end();
    res.writeHead(200, { 'Content-Type': file.endsWith('.json') ? 'application/json' : 'text/javascript' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The shell with our own HOME, so that a second start finds the first one's database.
async function startShell() {
  const env = {
    PORT: undefined,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
  };
  const run = await ShellRun.start({ env });
  await run.ready();
  return run;
}

// Ends the service first (cleanly, so its database is closed), then the shell.
async function stopShell(run) {
  const service = run.serviceChildPid();
  if (service && isAlive(service)) {
    process.kill(service, 'SIGTERM');
    await until(() => processGone(service) || !isAlive(service), DEADLINE_MS);
  }
  await run.stop();
}

// What the page code of this file finds at hand: DOM helpers.
const PRELUDE = `
     const until = async (check, ms = ${DEADLINE_MS}) => {
       for (const start = Date.now(); Date.now() - start < ms; await new Promise((r) => setTimeout(r, 100))) {
         const value = await check();
         if (value) return value;
       }
       throw new Error('timed out: ' + check);
     };
     const $ = (selector) => document.querySelector(selector);
     const button = (root, label) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim().toLowerCase() === label.toLowerCase());
     const type = (input, value) => { input.value = value; input.dispatchEvent(new Event('input', { bubbles: true })); };`;

// Keeps a screenshot of the page for a person to look at; true when the page could be drawn.
async function screenshot(name) {
  const shot = await takeScreenshot();
  if (shot.status !== 200) return false;
  fs.mkdirSync(shotsDir, { recursive: true });
  fs.writeFileSync(path.join(shotsDir, `plugins-${name}.png`), shot.buffer);
  return true;
}

// The settings dialog answers the menu's event once the layout is up: ask until it opens.
const openPluginsPage = `
  await until(() => {
    window.dispatchEvent(new Event('native-open-settings'));
    return $('[data-panel="plugins"]');
  });
  $('[data-panel="plugins"]').click();
  await until(() => $('[data-test="plugins-settings"]'));`;

before(async () => {
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-e2e-plugins-'));
  fixtures = await serveFixtures();
  shell = await startShell();
  inPage = pageRunner(shell, { prelude: PRELUDE });
});

after(async () => {
  if (shell) await stopShell(shell);
  fixtures?.close();
  fs.rmSync(home, { recursive: true, force: true });
});

test('the fixture added by its loopback address and a created development plugin both become module tabs', async () => {
  const address = `http://127.0.0.1:${fixtures.address().port}/hello`;
  const added = await inPage(`${openPluginsPage}
    const section = $('[data-test="add-plugin"]');
    type(section.querySelector('[data-test="plugin-address"]'), ${JSON.stringify(address)});
    await until(() => button(section, 'Add') && !button(section, 'Add').disabled);
    button(section, 'Add').click();
    (await until(() => button(section, 'Confirm Add'))).click();
    await until(() => $('[data-module="hello"]'));
    return $('[data-plugin="local-hello"] [data-test="plugin-status"]').textContent.trim();`);
  assert.equal(added, 'loaded');

  const created = await inPage(`
    $('[data-test="create-plugin"]').click();
    const dialog = await until(() => $('[data-test="create-plugin-dialog"]'));
    type(dialog.querySelector('[data-test="create-plugin-name"]'), 'Shell Plugin');
    await until(() => dialog.querySelector('[data-test="create-plugin-id"]').value === 'shell-plugin');
    dialog.querySelector('[data-test="create-plugin-submit"]').click();
    await until(() => $('[data-module="shell-plugin"]'));
    return $('[data-local-plugin="shell-plugin"] [data-test="local-plugin-status"]').textContent.trim();`);
  assert.equal(created, 'running');
  // Drawing the settings dialog over its long, scrolled pages is beyond the page's renderer at times.
  await screenshot('settings');

  const tabs = await inPage(`
    [...document.querySelectorAll('.settings-modal button')].find((b) => b.getAttribute('aria-label') === 'Close settings').click();
    await until(() => !$('.settings-modal'));
    // Shows a module and waits until its main view reads the expected text.
    const shows = async (id, expected) => {
      $('[data-module="' + id + '"]').click();
      await until(() => $('.main-layout__page').textContent.includes(expected)).catch(() => false);
      return $('.main-layout__page').textContent.includes(expected);
    };
    const hello = await shows('hello', 'Hello from a plugin');
    const own = await shows('shell-plugin', 'Hello from Shell Plugin');
    return { hello, own, tabs: [...document.querySelectorAll('[data-module]')].map((t) => t.dataset.module) };`);
  assert.deepEqual(tabs, { hello: true, own: true, tabs: ['code', 'browser', 'hello', 'shell-plugin'] });
  assert.ok(await screenshot('tabs'), 'the page with the plugin tabs can be drawn');
  assert.ok(fs.existsSync(path.join(home, 'Quorvel', 'plugins', 'shell-plugin', 'dist', 'index.js')));
});

test('after a restart of the shell the fixture is a module tab again', async () => {
  await stopShell(shell);
  shell = null;
  shell = await startShell();
  inPage = pageRunner(shell, { prelude: PRELUDE });
  const back = await inPage(`
    await until(() => $('[data-module="hello"]'));
    ${openPluginsPage}
    return {
      hello: $('[data-plugin="local-hello"] [data-test="plugin-status"]').textContent.trim(),
      development: $('[data-local-plugin="shell-plugin"] [data-test="local-plugin-status"]').textContent.trim(),
    };`);
  // The service started again, so the development plugin's file server is stopped until started.
  assert.deepEqual(back, { hello: 'loaded', development: 'stopped' });
  assert.ok(shell.stdout.has('[Plugin] Loaded: Hello v1.0.0'));
});
