// The settings dialog in the real shell with the offline code host: opened from the menu key, the demo account
// is linked from "Accounts" and shows on "Accounts", "Quorvel" and "Repositories"; signing it out empties them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive, until, DEADLINE_MS } from '../support/shell.js';
import { pageRunner } from '../support/page.js';

let shell;
let inPage;
let bin;

// What the desktop's opener was asked to open.
const opened = () => {
  try {
    return readFileSync(path.join(bin, 'opened.txt'), 'utf8').split('\n').filter(Boolean);
  } catch {
    return [];
  }
};

// What the page code of this file finds at hand: `until`, `text`, `click` and `panel`.
const PRELUDE = `
     const until = async (check, ms = ${DEADLINE_MS}) => {
       for (const start = Date.now(); Date.now() - start < ms; await new Promise((r) => setTimeout(r, 100))) {
         const value = await check();
         if (value) return value;
       }
       throw new Error('timed out waiting for ' + check);
     };
     const modal = () => document.querySelector('.settings-modal');
     const text = (selector) => modal()?.querySelector(selector)?.innerText.replace(/\\s+/g, ' ').trim() ?? null;
     const click = async (selector) => (await until(() => document.querySelector(selector))).click();
     const panel = async (id, content) => {
       await click('.settings-modal [data-panel="' + id + '"]');
       return until(() => modal().querySelector('[data-test="' + content + '"]'));
     };`;

before(async () => {
  // The desktop's opener is a stand-in that writes down what it was asked to open.
  bin = mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-opener-'));
  writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(bin, 'opened.txt')}'\n`);
  chmodSync(path.join(bin, 'xdg-open'), 0o755);
  shell = await ShellRun.start({ env: { PORT: undefined, QUORVEL_CODEHOST_FIXTURE: undefined, PATH: `${bin}:${process.env.PATH}` } });
  inPage = pageRunner(shell, { prelude: PRELUDE });
  await shell.ready();
});

// Killing the shell leaves the service it started running (and holding our pipes): end it too.
after(async () => {
  const service = shell?.serviceChildPid();
  await shell?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
  if (bin) rmSync(bin, { recursive: true, force: true });
});

test('the menu key opens the dialog, and "Accounts" links the demo account through the device flow', async () => {
  // The shell is ready before the page is: the menu's event finds a listener once the layout is mounted.
  assert.equal(await inPage(`await until(() => document.querySelector('.main-layout')); return 'mounted';`), 'mounted');
  await shell.press('ctrl+comma');
  const empty = await inPage(`
    await until(modal);
    const page = await panel('accounts', 'accounts-settings');
    return { empty: text('[data-test="no-accounts"]') };
  `);
  assert.deepEqual(empty, { empty: 'account_circle No accounts connected Add an account to get started' });

  // The offline code host approves the code after its second poll, five seconds apart.
  const linked = await inPage(`
    await click('[data-test="add-github-account"]');
    const code = await until(() => document.querySelector('[data-test="accounts-user-code"]')?.textContent.trim());
    [...document.querySelectorAll('[data-test="accounts-sign-in-dialog"] button')].find((b) => b.textContent.includes('Open GitHub')).click();
    await until(() => !document.querySelector('[data-test="accounts-sign-in-dialog"]'));
    await until(() => modal().querySelectorAll('[data-account]').length === 2);
    return { code: /^[A-Z]{4}-[A-Z]{4}$/.test(code), rows: [...modal().querySelectorAll('[data-account]')].map((r) => r.innerText.replace(/\\s+/g, ' ').trim()) };
  `);
  assert.deepEqual(linked, {
    code: true,
    rows: ['person Demo User (offline code host) @demo-user logout', 'group Demo Organisation (offline code host) @demo-org org logout'],
  });
  // "Open GitHub" hands the code host's page to the desktop.
  assert.ok(await until(() => opened().includes('http://localhost/offline-code-host/device')), opened());
});

test('the demo account is the product account, and its repositories are listed after "Refresh"', async () => {
  const product = await inPage(`
    await panel('quorvel', 'quorvel-settings');
    await until(() => modal().querySelector('[data-test="product-account"]'));
    await until(() => text('[data-test="server-status"]')?.includes('Connected'));
    return { handle: text('[data-test="product-handle"]'), server: text('[data-test="server-status"]') };
  `);
  assert.deepEqual(product, { handle: '@demo-user', server: 'check_circle Connected http://localhost:4446 refresh' });

  const repositories = await inPage(`
    await panel('repositories', 'repositories-settings');
    const before = text('[data-test="remote-summary"]');
    [...modal().querySelectorAll('[data-test="remote-repositories"] button')].find((b) => b.textContent.includes('Refresh')).click();
    await until(() => modal().querySelector('[data-remote-repo="demo-org/shared-lib"]'));
    const names = (login) => [...modal().querySelectorAll('[data-remote="' + login + '"] [data-remote-repo]')].map((r) => r.getAttribute('data-remote-repo')).sort();
    return { before, after: text('[data-test="remote-summary"]'), user: names('demo-user'), org: names('demo-org') };
  `);
  assert.deepEqual(repositories, {
    before: '0 repositories from 2 account(s)',
    after: '3 repositories from 2 account(s)',
    user: ['demo-user/hello-quorvel'],
    org: ['demo-org/app-with-submodule', 'demo-org/shared-lib'],
  });
});

test('signing the demo user out empties "Accounts", "Quorvel" and "Repositories"', async () => {
  const signedOut = await inPage(`
    await panel('accounts', 'accounts-settings');
    await click('[data-account="demo-user"] [data-test="sign-out"]');
    const dialog = await until(() => document.querySelector('[data-test="confirm-dialog"]'));
    const question = dialog.innerText.replace(/\\s+/g, ' ');
    [...dialog.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Sign Out').click();
    await until(() => modal().querySelector('[data-test="no-accounts"]'));
    await panel('quorvel', 'quorvel-settings');
    await until(() => modal().querySelector('[data-test="product-signed-out"]'));
    const quorvel = text('[data-test="product-connect"]');
    await panel('repositories', 'repositories-settings');
    return { question, quorvel, remote: text('[data-test="remote-repositories"]') };
  `);
  assert.match(signedOut.question, /Are you sure you want to sign out of Demo User \(offline code host\)\?/);
  assert.match(signedOut.question, /This will also remove access to any organizations associated with this account\./);
  assert.equal(signedOut.quorvel, 'Add GitHub Account');
  assert.match(signedOut.remote, /No GitHub accounts connected Connect a GitHub account to see your repositories/);
});

test('"About" names the product site and hands it to the desktop', async () => {
  const about = await inPage(`
    await panel('about', 'about-settings');
    const link = modal().querySelector('[data-test="product-site"]');
    link.click();
    return text('[data-test="about-settings"]');
  `);
  assert.match(about, /^Quorvel v0\.1\.0 localhost open_in_new License Quorvel Copyright/);
  assert.ok(await until(() => opened().includes('http://localhost:4446/site/')), opened());
});
