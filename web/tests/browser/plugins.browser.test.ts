// Plugins on the built page, with the real service and the plugin fixtures served on a loopback port.
import { cpSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Request } from 'playwright-core';
import { SERVICE_PORT, shotsDir, startPageHarness, type PageHarness, DEADLINE_MS } from './harness';
import { FIXTURES_DIR, startPluginFixtureServer, type PluginFixtureServer } from './pluginFixtures';

const ENVIRONMENT = 'env-plugins';
const CHANGED = 'Plugin code has changed since it was confirmed. Reload the plugin to run it.';
const DOCS_URL = 'https://github.com/quorvel/plugin-template#readme';

let h: PageHarness;
let fixtures: PluginFixtureServer;
const requests: Request[] = [];

const shot = (name: string) => h.page.screenshot({ path: join(shotsDir, `plugins-${name}.png`) });
const settings = () => h.page.locator('[data-test="plugins-settings"]');
const section = (name: string) => settings().locator(`[data-test="${name}"]`);
const row = (id: string) => h.page.locator(`[data-plugin="${id}"]`);
const devRow = (id: string) => h.page.locator(`[data-local-plugin="${id}"]`);
const text = async (locator: Locator) => (await locator.innerText()).replace(/\s+/g, ' ').trim();
const statusOf = (id: string) => row(id).locator('[data-test="plugin-status"]').innerText();
const devStatusOf = (id: string) => devRow(id).locator('[data-test="local-plugin-status"]').innerText();
const tab = (moduleId: string) => h.page.locator(`[data-module="${moduleId}"]`);
const logged = (line: string) => h.consoleLines.some((l) => l.includes(line));

async function openPluginsPage(): Promise<void> {
  if ((await h.page.locator('.settings-modal').count()) === 0) await h.page.locator('.settings-button').click();
  await h.page.locator('[data-panel="plugins"]').click();
  await settings().waitFor();
}

async function closeSettings(): Promise<void> {
  await h.page.getByRole('button', { name: 'Close settings' }).click();
  await h.page.locator('.settings-modal').waitFor({ state: 'detached' });
}

/** Loads the page again and waits until the start-up batch has finished. */
async function reloadPage(): Promise<void> {
  h.consoleLines.length = 0;
  await h.open('/');
  await tab('code').waitFor();
  await expect
    .poll(() => logged('[Plugin] Finished loading pending plugins') || logged('[Plugin] No plugins to load'))
    .toBe(true);
}

/** Shows a module's main view and gives its text. */
async function mainOf(moduleId: string): Promise<string> {
  await tab(moduleId).click();
  await expect.poll(() => tab(moduleId).getAttribute('aria-selected')).toBe('true');
  return text(h.page.locator('.main-layout__page'));
}

/** Lets transitions end before a screenshot; what the screenshot shows is for a person to look at. */
const settled = () => h.page.waitForTimeout(400);

async function typeAddress(address: string): Promise<void> {
  await section('add-plugin').locator('[data-test="plugin-address"]').fill(address);
}

async function validateAddress(address: string): Promise<Locator> {
  await typeAddress(address);
  await section('add-plugin').getByRole('button', { name: 'Add', exact: true }).click();
  return section('add-plugin').locator('[data-test="validation-result"]');
}

async function service(path: string, init: RequestInit = {}): Promise<unknown> {
  const response = await fetch(`http://localhost:${SERVICE_PORT}${path}`, {
    ...init,
    headers: { 'Content-Type': 'application/json', 'X-User-Id': 'default', ...init.headers },
  });
  return response.json();
}

beforeAll(async () => {
  h = await startPageHarness();
  h.page.on('request', (request) => requests.push(request));
  fixtures = await startPluginFixtureServer(h.origin);
  // An environment whose working copy holds a plugin in the subfolder "plugin".
  const now = new Date().toISOString();
  await service('/db/execute', {
    method: 'POST',
    body: JSON.stringify({
      sql: 'INSERT INTO environments (id, name, container_status, git_branch, repo_full_name, settings, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
      params: [ENVIRONMENT, 'Plugin Workspace', 'running', 'main', 'alice/plugin-workspace', '{}', now, now],
    }),
  });
  const copy = join(h.service.home, 'Quorvel', ENVIRONMENT, 'plugin');
  mkdirSync(copy, { recursive: true });
  cpSync(join(FIXTURES_DIR, 'hello-extra'), copy, { recursive: true });
  await h.open('/');
  await tab('code').waitFor();
});
afterAll(async () => {
  await fixtures?.close();
  await h?.close();
});

describe('the Plugins page', () => {
  it('shows its five sections, each empty list with its hint', async () => {
    await openPluginsPage();
    await shot('empty');
    const page = await text(settings());
    for (const line of [
      'Add Plugin',
      'Enter a Git repository URL containing a Quorvel plugin. Supports GitHub, GitLab, or local container URLs. The repository must have a quorvel-plugin.json manifest.',
      'Add from Local Path',
      'Load a plugin from a local folder. Select a workspace repo or enter a path manually. The folder must contain a quorvel-plugin.json manifest.',
      'Installed Plugins',
      'No plugins installed',
      'Add a plugin repository above to get started',
      'Local Plugins (Development)',
      'Create and develop plugins locally in Docker containers. Changes are reflected when you rebuild and reload.',
      'No local plugins',
      'Click "Create Plugin" to start developing',
      'Creating Plugins',
    ]) {
      expect(page).toContain(line);
    }
    for (const name of ['Add', 'Validate', 'Create Plugin', 'View Documentation']) {
      expect(await settings().getByRole('button', { name, exact: true }).count()).toBe(1);
    }
    expect(await settings().evaluate((el) => getComputedStyle(el).maxWidth)).toBe('600px');
  });

  it('opens the plugin template documentation from its build setting', async () => {
    const popup = h.context.waitForEvent('page');
    await settings().getByRole('button', { name: 'View Documentation' }).click();
    const opened = await popup;
    // The test browser never leaves the machine: the address is refused, and so recorded.
    await expect.poll(() => h.blockedRequests).toContain(DOCS_URL.replace(/#.*/, ''));
    await opened.close();
  });

  it.each([
    [
      'a port on localhost',
      'http://localhost:3001/p',
      'Local container (development)',
      false,
      'http://localhost:PORT/plugin-path',
    ],
    ['the IPv6 loopback', 'http://[::1]:3001/p', 'Local container (development)', false, 'http://localhost:PORT/plugin-path'],
    ['a GitLab repository', 'https://gitlab.com/group/tool', 'GitLab repository', true, 'https://github.com/owner/repo'],
    ['a foreign host with a port', 'http://example.org:8080/p', 'GitHub repository', true, 'https://github.com/owner/repo'],
  ])('labels %s as it is typed', async (_label, address, caption, branchShown, placeholder) => {
    await typeAddress(address);
    const kind = section('add-plugin').locator('[data-test="plugin-address-kind"]');
    expect(await kind.innerText()).toBe(caption);
    expect(await kind.evaluate((el) => el.classList.contains('text-warning'))).toBe(!branchShown);
    expect(await section('add-plugin').locator('[data-test="plugin-branch"]').isVisible()).toBe(branchShown);
    expect(await section('add-plugin').locator('[data-test="plugin-address"]').getAttribute('placeholder')).toBe(placeholder);
  });

  it.each([
    ['a GitHub repository over http', 'http://github.com/acme/tools', 'URL must start with https://'],
    ['a foreign host over http', 'http://example.org:8080/p', 'URL must start with https://'],
    ['a loopback address without a scheme', 'localhost:3001/p', 'Container URL must start with http:// or https://'],
  ])('refuses %s before anything is fetched', async (_label, address, message) => {
    const before = requests.length;
    await validateAddress(address);
    await section('add-plugin').getByText(message).waitFor();
    expect(requests.slice(before).filter((r) => !r.url().includes(`:${SERVICE_PORT}/`))).toEqual([]);
  });
});

describe('adding plugins', () => {
  it("adds a folder of an environment's working copy, picked from the workspace with a subfolder", async () => {
    const local = section('add-local-plugin');
    await local.locator('[data-test="plugin-workspace"]').click();
    await h.page.locator('.q-menu .q-item').filter({ hasText: 'alice/plugin-workspace' }).click();
    await local.locator('[data-test="plugin-subfolder"]').fill('plugin');
    expect(await local.locator('[data-test="plugin-path"]').inputValue()).toBe(`~/Quorvel/${ENVIRONMENT}/plugin`);
    await local.getByRole('button', { name: 'Validate' }).click();
    const card = local.locator('[data-test="validation-result"]');
    expect(await text(card)).toContain('Hello Extra v1.0.0 Needs the Hello plugin');
    await card.getByRole('button', { name: 'Add Plugin' }).click();
    await expect.poll(() => statusOf('local-plugin')).toBe('loaded');
    expect(await local.locator('[data-test="plugin-path"]').inputValue()).toBe('');
    expect(await text(row('local-plugin'))).toContain(`local://~/Quorvel/${ENVIRONMENT}/plugin`);
    await tab('hello-extra').waitFor();
  });

  it('says what is wrong with a folder that holds no plugin', async () => {
    const local = section('add-local-plugin');
    await local.getByLabel('Clear').click();
    await local.locator('[data-test="plugin-subfolder"]').waitFor({ state: 'detached' });
    await local.locator('[data-test="plugin-path"]').fill('/nowhere/at/all');
    await local.getByRole('button', { name: 'Validate' }).click();
    await local.getByText('No quorvel-plugin.json found in /nowhere/at/all').waitFor();
  });

  it('reads a folder outside ~/Quorvel only once it is added, and no more once it is removed', async () => {
    const folder = join(h.service.home, 'tools', 'outside');
    const manifest = join(folder, 'quorvel-plugin.json');
    mkdirSync(join(folder, 'dist'), { recursive: true });
    writeFileSync(manifest, JSON.stringify({ id: 'outside', name: 'Outside', version: '1.0.0', entry: 'dist/index.js' }));
    writeFileSync(
      join(folder, 'dist', 'index.js'),
      `var h = require('vue').h;
      exports.default = { id: 'outside', name: 'Outside', mainComponent: { name: 'OutsideMain', render: function () { return h('div', 'From outside'); } } };`,
    );
    const readError = async () =>
      ((await service(`/plugins/local/read?path=${encodeURIComponent(manifest)}`)) as { error?: string }).error;
    expect(await readError()).toBe('Path is outside the plugin folders');

    // The manifest goes away between the validation and the add: the add says so and stores nothing.
    const local = section('add-local-plugin');
    const card = local.locator('[data-test="validation-result"]');
    await local.locator('[data-test="plugin-path"]').fill(folder);
    await local.getByRole('button', { name: 'Validate' }).click();
    await expect.poll(() => text(card)).toContain('Outside v1.0.0');
    const saved = readFileSync(manifest, 'utf8');
    rmSync(manifest);
    await card.getByRole('button', { name: 'Add Plugin' }).click();
    await expect.poll(() => text(card)).toBe(`error No quorvel-plugin.json found in ${folder}`);
    expect(await row('local-outside').count()).toBe(0);

    writeFileSync(manifest, saved);
    await local.getByRole('button', { name: 'Validate' }).click();
    await card.getByRole('button', { name: 'Add Plugin' }).click();
    await expect.poll(() => statusOf('local-outside')).toBe('loaded');
    expect(await readError()).toBeUndefined();

    await row('local-outside').getByRole('button', { name: 'Remove plugin' }).click();
    await h.page.locator('[data-test="remove-plugin-dialog"]').getByRole('button', { name: 'Remove' }).click();
    await row('local-outside').waitFor({ state: 'detached' });
    await expect.poll(readError).toBe('Path is outside the plugin folders');
  });

  it('adds the fixture by its loopback address and shows it as a module tab', async () => {
    const card = await validateAddress(`${fixtures.origin}/hello`);
    expect(await text(card)).toContain('Hello v1.0.0 Says hello from a fixture plugin');
    await settled();
    await shot('validated');
    await card.getByRole('button', { name: 'Confirm Add' }).click();
    await expect.poll(() => statusOf('local-hello')).toBe('loaded');
    expect(await section('add-plugin').locator('[data-test="plugin-address"]').inputValue()).toBe('');
    expect(await text(row('local-hello'))).toContain(`Hello v1.0.0 container loaded`);
    await settled();
    await shot('added');
    await closeSettings();
    expect(await mainOf('hello')).toContain('Hello from a plugin');
    expect(await text(h.page.locator('[data-test="left-panel"]'))).toContain('Hello navigation');
    await settled();
    await shot('hello-tab');
  });

  it('"Confirm Add" for an address already added leaves the card and adds nothing', async () => {
    await openPluginsPage();
    const card = await validateAddress(`${fixtures.origin}/hello`);
    await card.getByRole('button', { name: 'Confirm Add' }).click();
    await expect.poll(() => logged('[Plugins] Plugin already added:')).toBe(true);
    expect(await card.isVisible()).toBe(true);
    expect(await h.page.locator('[data-plugin]').count()).toBe(2);
    await typeAddress('');
  });

  it('shows a bundle that throws as its placeholder, naming the error', async () => {
    const card = await validateAddress(`${fixtures.origin}/throwing`);
    await card.getByRole('button', { name: 'Confirm Add' }).click();
    await expect.poll(() => statusOf('local-throwing')).toBe('loaded');
    await closeSettings();
    expect(await mainOf('throwing')).toBe('Throwing Throwing plugin failed on purpose');
    expect(await text(h.page.locator('[data-test="left-panel"]'))).toContain('Plugin failed to load. Check console for details.');
    await openPluginsPage();
  });

  it('hands a plugin the component kit the page runs on', async () => {
    // Renders a kit button, reads the page's kit instance through the kit's composable, and
    // notifies through the kit's plugin the page installed.
    mkdirSync(join(fixtures.root, 'kit', 'dist'), { recursive: true });
    writeFileSync(
      join(fixtures.root, 'kit', 'quorvel-plugin.json'),
      JSON.stringify({ id: 'kit', name: 'Kit', version: '1.0.0', entry: 'dist/index.js' }),
    );
    writeFileSync(
      join(fixtures.root, 'kit', 'dist', 'index.js'),
      `var h = require('vue').h;
      var Quasar = require('quasar');
      exports.default = { id: 'kit', name: 'Kit', mainComponent: { name: 'KitMain', setup: function () {
        var q = Quasar.useQuasar();
        Quasar.Notify.create({ message: 'Kit plugin says hello' });
        return function () { return h('div', [h(Quasar.QBtn, { label: 'Kit button', color: 'primary' }), h('span', ' dark ' + q.dark.isActive)]); };
      } } };`,
    );
    const card = await validateAddress(`${fixtures.origin}/kit`);
    await card.getByRole('button', { name: 'Confirm Add' }).click();
    await expect.poll(() => statusOf('local-kit')).toBe('loaded');
    await closeSettings();
    expect(await mainOf('kit')).toContain('dark true');
    expect(await h.page.locator('.main-layout__page .q-btn').innerText()).toBe('KIT BUTTON');
    await h.page.locator('.q-notification').filter({ hasText: 'Kit plugin says hello' }).waitFor();
    await openPluginsPage();
    await row('local-kit').getByRole('button', { name: 'Remove plugin' }).click();
    await h.page.locator('[data-test="remove-plugin-dialog"]').getByRole('button', { name: 'Remove' }).click();
    await row('local-kit').waitFor({ state: 'detached' });
  });

  /** A plugin folder whose module says `text` in its main view. */
  function writePlugin(folder: string, id: string, text: string): string {
    mkdirSync(join(folder, 'dist'), { recursive: true });
    writeFileSync(
      join(folder, 'quorvel-plugin.json'),
      JSON.stringify({ id, name: id, version: '1.0.0', entry: 'dist/index.js' }),
    );
    const bundle = join(folder, 'dist', 'index.js');
    writeFileSync(
      bundle,
      `var h = require('vue').h;
      exports.default = { id: '${id}', name: '${id}', mainComponent: { name: 'Main', render: function () { return h('div', '${text}'); } } };`,
    );
    return bundle;
  }

  async function removeEntry(id: string): Promise<void> {
    await row(id).getByRole('button', { name: 'Remove plugin' }).click();
    await h.page.locator('[data-test="remove-plugin-dialog"]').getByRole('button', { name: 'Remove' }).click();
    await row(id).waitFor({ state: 'detached' });
  }

  it('"Confirm Add" adds what was validated, its card gone once the address is edited, and runs only the bundle checked', async () => {
    const bundle = writePlugin(join(fixtures.root, 'checked'), 'checked', 'As checked');
    const card = await validateAddress(`${fixtures.origin}/checked`);
    expect(await text(card)).toContain('checked v1.0.0');
    await typeAddress(`${fixtures.origin}/checked-elsewhere`);
    await card.waitFor({ state: 'detached' });
    await typeAddress(`${fixtures.origin}/checked`);
    expect(await card.count()).toBe(0);

    // The card stands once the bundle has been read; the bundle changes after that.
    await (await validateAddress(`${fixtures.origin}/checked`)).waitFor();
    writeFileSync(bundle, readFileSync(bundle, 'utf8').replace('As checked', 'Swapped after the check'));
    await card.getByRole('button', { name: 'Confirm Add' }).click();
    await expect.poll(() => statusOf('local-checked')).toBe('error');
    expect(await row('local-checked').locator('[data-test="plugin-error"]').innerText()).toBe(CHANGED);
    expect(await tab('checked').count()).toBe(0);

    // Reloading confirms the bundle it now has.
    await row('local-checked').getByRole('button', { name: 'Reload plugin' }).click();
    await expect.poll(() => statusOf('local-checked')).toBe('loaded');
    await closeSettings();
    expect(await mainOf('checked')).toContain('Swapped after the check');
    await openPluginsPage();
    await removeEntry('local-checked');
  });

  it('"Add Plugin" adds the folder that was validated, and runs only the bundle checked', async () => {
    const local = section('add-local-plugin');
    const folder = join(h.service.home, 'Quorvel', ENVIRONMENT, 'second');
    const bundle = writePlugin(folder, 'second', 'As checked');
    await local.locator('[data-test="plugin-path"]').fill(folder);
    await local.getByRole('button', { name: 'Validate' }).click();
    const card = local.locator('[data-test="validation-result"]');
    expect(await text(card)).toContain('second v1.0.0');
    await local.locator('[data-test="plugin-path"]').fill(`${folder}-elsewhere`);
    await card.waitFor({ state: 'detached' });

    await local.locator('[data-test="plugin-path"]').fill(folder);
    await local.getByRole('button', { name: 'Validate' }).click();
    await card.waitFor();
    writeFileSync(bundle, readFileSync(bundle, 'utf8').replace('As checked', 'Swapped after the check'));
    await card.getByRole('button', { name: 'Add Plugin' }).click();
    await expect.poll(() => statusOf('local-second')).toBe('error');
    expect(await row('local-second').locator('[data-test="plugin-error"]').innerText()).toBe(CHANGED);
    expect(await tab('second').count()).toBe(0);
    await removeEntry('local-second');
  });

  it('unloads a plugin switched off and shows it pending; switching it on loads it again', async () => {
    await row('local-hello').locator('[data-test="plugin-toggle"]').click();
    await expect.poll(() => statusOf('local-hello')).toBe('pending');
    expect(await tab('hello').count()).toBe(0);
    await row('local-hello').locator('[data-test="plugin-toggle"]').click();
    await expect.poll(() => statusOf('local-hello')).toBe('loaded');
    await tab('hello').waitFor();
  });
});

describe('after a reload', () => {
  it('loads the plugins again, each after the plugin it depends on, asking for each of their files once', async () => {
    const before = fixtures.requested.length;
    await reloadPage();
    // The files are read ahead while the layout is drawn; the batch takes those reads up.
    const read = fixtures.requested.slice(before);
    expect(read).toEqual(expect.arrayContaining(['/hello/quorvel-plugin.json', '/hello/dist/index.js', '/hello/features.json']));
    expect(read.filter((path, i) => read.indexOf(path) !== i)).toEqual([]);
    const loaded = h.consoleLines.filter((l) => l.includes('[Plugin] Loaded: ')).map((l) => l.replace(/^log: /, ''));
    expect(loaded).toEqual([
      '[Plugin] Loaded: Hello v1.0.0',
      '[Plugin] Loaded: Hello Extra v1.0.0',
      '[Plugin] Loaded: Throwing v1.0.0',
    ]);
    for (const id of ['hello', 'hello-extra', 'throwing']) await tab(id).waitFor();
  });

  it('does not run a changed bundle, nor what depends on it, until "Reload plugin"', async () => {
    const file = join(fixtures.root, 'hello', 'dist', 'index.js');
    writeFileSync(file, readFileSync(file, 'utf8').replace('Hello from a plugin', 'Hello from a changed plugin'));
    await reloadPage();
    expect(await tab('hello').count()).toBe(0);
    expect(await tab('hello-extra').count()).toBe(0);
    await openPluginsPage();
    expect(await statusOf('local-hello')).toBe('error');
    expect(await row('local-hello').locator('[data-test="plugin-error"]').innerText()).toBe(CHANGED);
    expect(await row('local-plugin').locator('[data-test="plugin-error"]').innerText()).toBe(
      'Dependencies failed to load: hello',
    );
    await settled();
    await shot('changed');

    await row('local-hello').getByRole('button', { name: 'Reload plugin' }).click();
    await expect.poll(() => statusOf('local-hello')).toBe('loaded');
    await row('local-plugin').getByRole('button', { name: 'Reload plugin' }).click();
    await expect.poll(() => statusOf('local-plugin')).toBe('loaded');
    await closeSettings();
    expect(await mainOf('hello')).toContain('Hello from a changed plugin');
  });

  it('removes a plugin only once the removal is confirmed', async () => {
    await openPluginsPage();
    await row('local-throwing').getByRole('button', { name: 'Remove plugin' }).click();
    const dialog = h.page.locator('[data-test="remove-plugin-dialog"]');
    expect(await text(dialog)).toContain(
      'Remove Plugin Are you sure you want to remove Throwing? This will unload the plugin from Quorvel.',
    );
    expect(await dialog.locator('strong').innerText()).toBe('Throwing');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await row('local-throwing').count()).toBe(1);
    await row('local-throwing').getByRole('button', { name: 'Remove plugin' }).click();
    await dialog.getByRole('button', { name: 'Remove' }).click();
    await row('local-throwing').waitFor({ state: 'detached' });
    expect(await tab('throwing').count()).toBe(0);
  });
});

describe('development plugins', () => {
  const folder = () => join(h.service.home, 'Quorvel', 'plugins', 'hello-world');
  const dialog = () => h.page.locator('[data-test="create-plugin-dialog"]');
  const createButton = () => dialog().getByRole('button', { name: 'Create Plugin' });
  const devButton = (name: string) => devRow('hello-world').getByRole('button', { name });
  const notifications = () => h.page.locator('.q-notification').allInnerTexts();

  it('proposes the id of a name and refuses an id that is malformed or taken', async () => {
    await section('development-plugins').getByRole('button', { name: 'Create Plugin' }).click();
    await dialog().waitFor();
    await dialog().locator('[data-test="create-plugin-name"]').fill('Hello World');
    const id = dialog().locator('[data-test="create-plugin-id"]');
    expect(await id.inputValue()).toBe('hello-world');
    expect(await createButton().isEnabled()).toBe(true);
    await settled();
    await shot('create-dialog');
    for (const [value, message] of [
      ['1abc', 'Must be lowercase, start with letter, use only a-z, 0-9, -'],
      ['../x', 'Must be lowercase, start with letter, use only a-z, 0-9, -'],
      ['local-plugin', 'A plugin with this ID already exists'],
    ]) {
      await id.fill(value!);
      await dialog().getByText(message!).waitFor();
      expect(await createButton().isEnabled()).toBe(false);
    }
    await dialog().getByText('Include example code').click();
    expect(await text(dialog())).toContain('Scaffold will include only the required structure with empty components');
    await dialog().getByRole('button', { name: 'Cancel' }).click();
    await dialog().waitFor({ state: 'detached' });
  });

  it('creates a running development plugin that becomes a module tab', async () => {
    await section('development-plugins').getByRole('button', { name: 'Create Plugin' }).click();
    // Every field is reset when the dialog opens again.
    expect(await dialog().locator('[data-test="create-plugin-id"]').inputValue()).toBe('');
    expect(await text(dialog())).toContain('Scaffold will include working Nav, Main, and Context components with sample code');
    await dialog().locator('[data-test="create-plugin-name"]').fill('Hello World');
    await createButton().click();
    await dialog().waitFor({ state: 'detached', timeout: DEADLINE_MS });
    await expect.poll(() => devStatusOf('hello-world')).toBe('running');
    const baseUrl = /http:\/\/localhost:\d+/.exec(await text(devRow('hello-world')))![0];
    const entryId = `local-${baseUrl.slice('http://'.length)}`;
    await expect.poll(() => statusOf(entryId)).toBe('loaded');
    expect(logged('[PluginsSettings] Plugin created:')).toBe(true);
    await settled();
    await shot('development');
    await closeSettings();
    expect(await mainOf('hello-world')).toContain('Hello from Hello World');
    await settled();
    await shot('development-tab');
    await openPluginsPage();
  });

  it("stops and starts the plugin's file server on the same port", async () => {
    const before = await text(devRow('hello-world'));
    await devButton('Stop container').click();
    await expect.poll(() => devStatusOf('hello-world')).toBe('stopped');
    expect(await devButton('Rebuild plugin').isEnabled()).toBe(false);
    await devButton('Start container').click();
    await expect.poll(() => devStatusOf('hello-world')).toBe('running');
    expect(await text(devRow('hello-world'))).toBe(before);
  });

  it('shows an edit after "Rebuild plugin"', async () => {
    const source = join(folder(), 'src', 'index.js');
    writeFileSync(source, readFileSync(source, 'utf8').replace("'Hello from '", "'Rebuilt: '"));
    await devButton('Rebuild plugin').click();
    await expect.poll(() => logged('[Plugin] Unloaded: ')).toBe(true);
    await closeSettings();
    await expect.poll(() => mainOf('hello-world')).toContain('Rebuilt: Hello World');
    await openPluginsPage();
  });

  it('removes its tab while switched off, also after a reload, and brings it back when switched on', async () => {
    const entry = h.page.locator('[data-plugin^="local-localhost"]');
    await devRow('hello-world').locator('[data-test="local-plugin-toggle"]').click();
    await tab('hello-world').waitFor({ state: 'detached' });
    expect(await entry.locator('[data-test="plugin-toggle"]').getAttribute('aria-checked')).toBe('false');
    await reloadPage();
    expect(await tab('hello-world').count()).toBe(0);
    await openPluginsPage();
    // The page starts every development plugin as stopped; its file server runs on.
    await devButton('Start container').click();
    await expect.poll(() => devStatusOf('hello-world')).toBe('running');
    await devRow('hello-world').locator('[data-test="local-plugin-toggle"]').click();
    await tab('hello-world').waitFor();
    expect(await entry.locator('[data-test="plugin-status"]').innerText()).toBe('loaded');
  });

  it("shows a failed rebuild's error in a notification and keeps the plugin running", async () => {
    writeFileSync(join(folder(), 'src', 'index.js'), 'export default {;\n');
    await devButton('Rebuild plugin').click();
    await expect.poll(async () => (await notifications()).join('\n')).toContain('src/index.js');
    expect(logged('[PluginsSettings] Rebuild failed:')).toBe(true);
    expect(await tab('hello-world').count()).toBe(1);
    await settled();
    await shot('rebuild-failed');
  });

  it('does nothing when start is clicked on a plugin in status "error"', async () => {
    await devButton('Stop container').click();
    await expect.poll(() => devStatusOf('hello-world')).toBe('stopped');
    // Without a bundle the start builds first, and the build fails.
    writeFileSync(join(folder(), 'dist', 'index.js'), '');
    const { rmSync } = await import('node:fs');
    rmSync(join(folder(), 'dist', 'index.js'));
    await devButton('Start container').click();
    await expect.poll(() => devStatusOf('hello-world')).toBe('error');
    const starts = () => requests.filter((r) => r.url().endsWith('/plugins/local/hello-world/start')).length;
    const before = starts();
    await devButton('Start container').click();
    await h.page.waitForTimeout(300);
    expect([starts(), await devStatusOf('hello-world')]).toEqual([before, 'error']);
  });

  it('removes the development plugin, its entry and its folder once confirmed', async () => {
    await devButton('Remove plugin').click();
    const confirm = h.page.locator('[data-test="remove-plugin-dialog"]');
    expect(await text(confirm)).toContain(
      'Remove Local Plugin Are you sure you want to remove Hello World? This will stop and delete the Docker container and all plugin files.',
    );
    await confirm.getByRole('button', { name: 'Remove' }).click();
    await devRow('hello-world').waitFor({ state: 'detached' });
    expect(await h.page.locator('[data-plugin^="local-localhost"]').count()).toBe(0);
    await expect.poll(() => existsSync(folder())).toBe(false);
    expect(await tab('hello-world').count()).toBe(0);
  });
});

describe('the plugin interface object', () => {
  /** Runs `body` in the page with `api` = window.__quorvel and gives its result. */
  const inPage = <T>(body: string): Promise<T> =>
    h.page.evaluate(`(async () => { const api = window.__quorvel; ${body} })()`) as Promise<T>;

  it("keeps a plugin's settings at the local service under its encoded id", async () => {
    const answer = await inPage<unknown>(
      `await api.savePluginSettings('my/plugin', { theme: 'dark' }); return api.getPluginSettings('my/plugin');`,
    );
    expect(answer).toEqual({ theme: 'dark' });
    const calls = requests.filter((r) => r.url().includes('/settings') && r.url().includes('/plugins/'));
    expect(calls.map((r) => [r.method(), new URL(r.url()).pathname])).toContainEqual(['PUT', '/plugins/my%2Fplugin/settings']);
  });

  it('fails a save the service refuses, with its status text', async () => {
    const message = await inPage<string>(`localStorage.setItem('quorvel-token', 'not-a-token');
      try { await api.savePluginSettings('my/plugin', {}); return 'saved'; } catch (e) { return e.message; } finally { localStorage.removeItem('quorvel-token'); }`);
    expect(message).toBe('Failed to save settings: Unauthorized');
  });

  it('opens nothing without a selected repository', async () => {
    await inPage(`await api.openFile('README.md');`);
    await expect.poll(() => logged('[PluginAPI] No project selected')).toBe(true);
    expect(await inPage(`return [api.getProjectId() ?? null, api.getGitHubToken(), api.getGitHubUsername()];`)).toEqual([
      null,
      null,
      null,
    ]);
  });
});
