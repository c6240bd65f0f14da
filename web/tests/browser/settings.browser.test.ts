// The settings pages on the built page, with the real service and its offline code host.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Locator } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness, DEADLINE_MS } from './harness';

const FIXTURE = fileURLToPath(new URL('../../../backend/services/native-backend/fixtures/test-codehost.json', import.meta.url));
// "Member since" is written in the page's time zone: 03:00 UTC is still the 5th in New York.
const TIME_ZONE = 'America/New_York';
const CREATED_AT = '2026-01-06T03:00:00.000Z';

let h: PageHarness;
let scratch: string;

const shot = (name: string) => h.page.screenshot({ path: join(shotsDir, `settings-${name}.png`) });
const modal = () => h.page.locator('.settings-modal');
const git = (cwd: string, ...args: string[]) =>
  execFileSync('git', ['-c', 'user.name=Test', '-c', 'user.email=test@example.test', ...args], { cwd, encoding: 'utf8' });
const bare = (fullName: string) => join(h.service.home, '.local', 'share', 'quorvel', 'codehost', `${fullName}.git`);

async function openSettingsButton(): Promise<void> {
  await h.page.locator('.settings-button').click();
  await modal().waitFor();
}

// Opens the dialog as the shell's menu does when it is closed (a notification may cover the
// floating button for a while), then the page.
async function showPanel(id: string, content: string): Promise<Locator> {
  if ((await modal().count()) === 0) {
    await h.page.evaluate(() => window.dispatchEvent(new Event('native-open-settings')));
    await modal().waitFor();
  }
  await modal().locator(`[data-panel="${id}"]`).click();
  const page = modal().locator(`[data-test="${content}"]`);
  await page.waitFor();
  return page;
}

async function closeSettings(): Promise<void> {
  await modal().getByRole('button', { name: 'Close settings' }).click();
  await modal().waitFor({ state: 'detached' });
}

// Writes a settings value straight into the service's database, as the page's own layer does.
async function storeSetting(key: string, value: unknown): Promise<void> {
  await h.page.evaluate(
    async ([key, text]) => {
      const response = await fetch('http://localhost:4446/db/execute', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-User-Id': 'default' },
        body: JSON.stringify({
          sql: 'INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, ?)',
          params: [key, text, new Date().toISOString()],
        }),
      });
      if (!response.ok) throw new Error(await response.text());
    },
    [key, JSON.stringify(value)] as const,
  );
}

async function reloadPage(): Promise<void> {
  await h.page.reload({ waitUntil: 'load' });
  await h.page.locator('[data-test="top-bar"]').waitFor();
}

async function chooseInTopBar(owner: string, repository: string): Promise<void> {
  await h.page.locator('[data-test="owner-selector"]').click();
  await h.page.locator('[data-test="owner-row"]', { hasText: owner }).click();
  await h.page.locator('[data-test="repository-selector"]').click();
  await h.page.locator(`[data-test="repository-menu"] [data-repo="${repository}"]`).click();
  await h.page.locator('[data-test="cloning-dialog"]').waitFor({ state: 'detached', timeout: DEADLINE_MS });
}

beforeAll(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'quorvel-settings-'));
  h = await startPageHarness({ serviceEnv: { QUORVEL_CODEHOST_FIXTURE: FIXTURE } });
  const cdp = await h.context.newCDPSession(h.page);
  await cdp.send('Emulation.setTimezoneOverride', { timezoneId: TIME_ZONE });
  await h.open('/');
  await h.page.locator('[data-test="top-bar"]').waitFor();
});
// Each test starts from the page without the dialog, also after a failure.
afterEach(async () => {
  if ((await modal().count()) > 0) await closeSettings();
});
afterAll(async () => {
  await h?.close();
  rmSync(scratch, { recursive: true, force: true });
});

describe('settings pages before anything is linked', () => {
  it('show their stored defaults and empty states', async () => {
    await openSettingsButton();
    const general = await showPanel('general', 'general-settings');
    await expect.poll(() => general.getAttribute('data-loaded')).toBe('true');
    expect(await general.locator('[data-test="theme"] [aria-pressed="true"]').innerText()).toBe('System');
    const generalText = await general.innerText();
    expect(generalText).toContain('14px');
    expect(generalText).toContain('How many recent repositories to display (5)');
    await shot('general');

    const accounts = await showPanel('accounts', 'accounts-settings');
    expect(await accounts.innerText()).toMatch(/No accounts connected\s+Add an account to get started/);
    // Both code-host images come with the page.
    const images = await accounts.locator('img').evaluateAll((list) => list.map((img) => (img as HTMLImageElement).src));
    expect(images.some((src) => /\/assets\/github\.[0-9a-f]{8}\.svg$/.test(src))).toBe(true);
    await shot('accounts-empty');

    const quorvel = await showPanel('quorvel', 'quorvel-settings');
    expect(await quorvel.innerText()).toContain('Not connected to Quorvel');
    expect(await quorvel.getByRole('button', { name: 'Add GitHub Account' }).count()).toBe(1);
    await expect.poll(() => quorvel.locator('[data-test="server-status"]').innerText()).toContain('Connected');
    expect(await quorvel.locator('[data-test="server-status"]').innerText()).toContain('http://localhost:4446');
    expect(await quorvel.innerText()).not.toContain('Shared With Me');
    await shot('quorvel-signed-out');

    const repositories = await showPanel('repositories', 'repositories-settings');
    const repositoriesText = await repositories.innerText();
    for (const text of ['No local repositories imported', 'No cloned repositories', 'No GitHub accounts connected']) {
      expect(repositoriesText).toContain(text);
    }
    await shot('repositories-empty');

    const subrepos = await showPanel('subrepos', 'subrepo-settings');
    expect(await subrepos.innerText()).toMatch(/No project selected\s+Select a repository to view its submodules/);
    expect(await subrepos.getByRole('button', { name: 'Fetch All' }).count()).toBe(0);

    const about = await showPanel('about', 'about-settings');
    const aboutText = await about.innerText();
    expect(aboutText).toMatch(/^Quorvel\s+v0\.1\.0/);
    expect(await about.locator('[data-test="product-site"]').innerText()).toContain('localhost');
    expect(await about.locator('[data-test="license"]').innerText()).toMatch(/proprietary[\s\S]*WITHOUT WARRANTY/);
    await shot('about');

    // The site opens in a window of its own, on the page the service serves in its place.
    const [site] = await Promise.all([h.context.waitForEvent('page'), about.locator('[data-test="product-site"]').click()]);
    await site.waitForLoadState();
    expect(site.url()).toBe('http://localhost:4446/site/');
    expect(await site.title()).toBe('Quorvel');
    await site.close();
  });
});

describe('a linked account', () => {
  it('is linked from "Accounts" with the device flow and shows with its organisation', async () => {
    const accounts = await showPanel('accounts', 'accounts-settings');
    await accounts.locator('[data-test="add-github-account"]').click();
    const dialog = h.page.locator('[data-test="accounts-sign-in-dialog"]');
    await dialog.waitFor();
    expect(await dialog.locator('[data-test="accounts-user-code"]').innerText()).toMatch(/^[A-Z]{4}-[A-Z]{4}$/);
    expect(await dialog.innerText()).toContain('Waiting for authorization...');
    await shot('accounts-sign-in');
    await dialog.waitFor({ state: 'detached', timeout: DEADLINE_MS });

    const group = accounts.locator('[data-group="GitHub"]');
    await group.waitFor();
    await expect.poll(() => group.locator('[data-account]').count()).toBe(2);
    expect(await group.locator('[data-account="alice"]').innerText()).toMatch(/Alice Example\s+@alice/);
    expect(await group.locator('[data-account="acme"]').innerText()).toMatch(/Acme\s+@acme\s+org/);
    await shot('accounts-linked');
  });

  it('is the product account, with "Member since" in long US form and the login or the e-mail', async () => {
    const quorvel = await showPanel('quorvel', 'quorvel-settings');
    await quorvel.locator('[data-test="product-account"]').waitFor();
    expect(await quorvel.locator('[data-test="product-handle"]').innerText()).toBe('@alice');
    expect(await quorvel.innerText()).toContain('Shared With Me');
    await closeSettings();

    const session = (id: string, metadata: object | null) => ({
      id,
      email: 'alice@example.test',
      displayName: 'Alice Example',
      avatarUrl: null,
      createdAt: CREATED_AT,
      metadata,
    });
    const cases: [object | null, string][] = [
      [{ github_login: 'alice', github_id: 5001 }, '@alice'],
      [null, 'alice@example.test'],
    ];
    for (const [metadata, handle] of cases) {
      await storeSetting('quorvel.user', session('user-fixed', metadata));
      await reloadPage();
      const page = await showPanel('quorvel', 'quorvel-settings');
      await page.locator('[data-test="product-account"]').waitFor();
      expect(await page.locator('[data-test="member-since"]').innerText()).toBe('January 5, 2026');
      expect(await page.locator('[data-test="product-id"]').innerText()).toBe('user-fixed');
      expect(await page.locator('[data-test="product-handle"]').innerText()).toBe(handle);
      await shot(`quorvel-signed-in-${metadata ? 'login' : 'email'}`);
      await closeSettings();
    }
  });

  it('lists the remote repositories per account after "Refresh", with a cloned badge', async () => {
    await chooseInTopBar('Alice Example', 'alice/notes');
    const repositories = await showPanel('repositories', 'repositories-settings');
    await repositories.getByRole('button', { name: 'Refresh' }).click();
    const summary = repositories.locator('[data-test="remote-summary"]');
    await expect.poll(() => summary.innerText()).toBe('5 repositories from 2 account(s)');
    for (const login of ['alice', 'acme']) await repositories.locator(`[data-remote="${login}"] .q-item`).first().click();
    const notes = repositories.locator('[data-remote="alice"] [data-remote-repo="alice/notes"]');
    await expect.poll(() => notes.innerText()).toMatch(/notes\s+Alice's notes\s+cloned/);
    const acme = repositories.locator('[data-remote="acme"]');
    expect(await acme.innerText()).toMatch(/Acme\s+3 repositories/);
    expect(await acme.locator('[data-remote-repo="acme/extras"] .q-icon').first().innerText()).toBe('lock');
    expect(await acme.locator('[data-remote-repo="acme/app"]').innerText()).not.toContain('cloned');
    expect(await repositories.locator('[data-test="cloned-repositories"]').innerText()).toMatch(/notes\s+alice\/notes\s+Cloned /);
    await shot('repositories-linked');

    // A project without submodules.
    const subrepos = await showPanel('subrepos', 'subrepo-settings');
    await expect.poll(() => subrepos.innerText()).toMatch(/No submodules found\s+This project doesn't have any git submodules/);
  });
});

describe('submodules of the offline repository', () => {
  const card = (subrepos: Locator, path: string) => subrepos.locator(`[data-submodule="${path}"]`);
  const status = (subrepos: Locator, path: string) => card(subrepos, path).locator('[data-test="submodule-status"]').innerText();

  it('initialises, fetches two at once with a spinner each, and shows a refused push with its stderr', async () => {
    await chooseInTopBar('Acme', 'acme/app');
    const subrepos = await showPanel('subrepos', 'subrepo-settings');
    await card(subrepos, 'libs/core').waitFor();
    expect(await status(subrepos, 'libs/core')).toContain('Not initialized');
    expect(await status(subrepos, 'libs/extras')).toContain('Not initialized');
    expect(await subrepos.innerText()).toContain(
      'Some submodules are not initialized. Click to run git submodule update --init --recursive',
    );
    await shot('subrepos-uninitialized');

    // With the submodules' remotes gone, the initialisation fails and says why. (Both, since git
    // leaves a submodule it cloned before a later one failed without its files.)
    const remotes = [bare('acme/core-lib'), bare('acme/extras')];
    for (const remote of remotes) renameSync(remote, `${remote}.away`);
    await subrepos.getByRole('button', { name: 'Initialize All Submodules' }).click();
    const failed = h.page.locator('.q-notification', { hasText: /fatal: .*(core-lib|extras)/ });
    await failed.waitFor();
    await expect.poll(() => subrepos.locator('[data-test="initialize-all"] .q-spinner').count()).toBe(0);
    await shot('subrepos-failed-init');
    expect(await status(subrepos, 'libs/core')).toContain('Not initialized');
    for (const remote of remotes) renameSync(`${remote}.away`, remote);

    await subrepos.getByRole('button', { name: 'Initialize All Submodules' }).click();
    // A list asked for while git still checks out the second submodule shows it modified: both
    // are waited for.
    await expect.poll(() => status(subrepos, 'libs/core')).toContain('Clean');
    await expect.poll(() => status(subrepos, 'libs/extras')).toContain('Clean');
    expect(await subrepos.locator('[data-test="initialize"]').count()).toBe(0);

    // Someone else moves the core library on.
    const other = join(scratch, 'core-lib');
    git(scratch, 'clone', '--quiet', bare('acme/core-lib'), other);
    writeFileSync(join(other, 'theirs.js'), 'export const theirs = 1;\n');
    git(other, 'add', 'theirs.js');
    git(other, 'commit', '--quiet', '-m', 'Their change');
    git(other, 'push', '--quiet', 'origin', 'HEAD:main');

    // Both fetches are held at the network until both spinners show.
    let release!: () => void;
    const released = new Promise<void>((resolve) => (release = resolve));
    let held = 0;
    let passed = 0;
    await h.page.route('**/submodules/fetch', async (route) => {
      held++;
      await released;
      await route.continue();
      passed++;
    });
    await card(subrepos, 'libs/core').locator('[data-action="fetch"]').click();
    await card(subrepos, 'libs/extras').locator('[data-action="fetch"]').click();
    await expect.poll(() => held).toBe(2);
    expect(await subrepos.locator('[data-action="fetch"] .q-spinner').count()).toBe(2);
    expect(await subrepos.locator('[data-action="pull"] .q-spinner').count()).toBe(0);
    // The spinners fade in.
    await h.page.waitForTimeout(400);
    await shot('subrepos-fetching');
    release();
    await expect.poll(() => passed).toBe(2);
    await h.page.unroute('**/submodules/fetch');
    await expect.poll(() => status(subrepos, 'libs/core')).toContain('Behind');
    expect(await card(subrepos, 'libs/core').locator('[data-test="submodule-counts"]').innerText()).toBe('1 behind');
    await expect.poll(() => subrepos.locator('.q-spinner').count()).toBe(0);

    await card(subrepos, 'libs/core').locator('[data-action="push"]').click();
    const notification = h.page.locator('.q-notification');
    await notification.waitFor();
    expect(await notification.innerText()).toMatch(/\[rejected\][\s\S]*HEAD -> main/);
    await h.page.waitForTimeout(500);
    await shot('subrepos-refused-push');
    expect(await status(subrepos, 'libs/core')).toContain('Behind');
  });
});

describe('signing out', () => {
  it('removes the user with its organisation and empties the pages', async () => {
    const accounts = await showPanel('accounts', 'accounts-settings');
    await accounts.locator('[data-account="alice"] [data-test="sign-out"]').click();
    const dialog = h.page.locator('[data-test="confirm-dialog"]');
    expect(await dialog.innerText()).toContain('Are you sure you want to sign out of Alice Example?');
    expect(await dialog.innerText()).toContain('This will also remove access to any organizations associated with this account.');
    await shot('accounts-sign-out');
    await dialog.getByRole('button', { name: 'Sign Out' }).click();
    await accounts.locator('[data-test="no-accounts"]').waitFor();

    const quorvel = await showPanel('quorvel', 'quorvel-settings');
    await quorvel.locator('[data-test="product-signed-out"]').waitFor();
    const repositories = await showPanel('repositories', 'repositories-settings');
    expect(await repositories.innerText()).toContain('No GitHub accounts connected');
    expect(h.blockedRequests).toEqual([]);
  });
});
