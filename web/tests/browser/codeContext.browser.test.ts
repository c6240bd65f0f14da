import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness } from './harness';
import { inStores, makeWorkingCopy, openOnWorkingCopy, row, rowPaths, storedSetting, type WorkingCopy } from './codeFixture';

const shot = (page: Page, name: string) => page.screenshot({ path: join(shotsDir, `code-context-${name}.png`) });

let h: PageHarness;
let copy: WorkingCopy;

beforeAll(async () => {
  h = await startPageHarness();
  await h.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: h.origin });
  copy = makeWorkingCopy(h, 'env-context');
  copy.write('.env', 'KEY=1\n');
  copy.write('docs/a.md', `# A\n${'x'.repeat(1536 - 4)}`);
  copy.write('small.txt', 'y'.repeat(1023));
  copy.write('big.json', `"${'z'.repeat(1048576 - 2)}"`);
  copy.git('add', '-A');
  copy.git('commit', '-q', '-m', 'Start');
  copy.write('small.txt', 'y'.repeat(1023).replace(/^y/, 'w'));
  await openOnWorkingCopy(h, copy);
});
afterAll(async () => {
  await h?.close();
});

// The file panel's own buttons: the editing pane beside it has Save and Close buttons of its own.
const panelButton = (name: string) => h.page.locator('.code-context').getByRole('button', { name, exact: true });
const detail = (name: string) => h.page.locator(`[data-detail="${name}"]`);
const details = async () => {
  const names = ['name', 'path', 'location', 'size', 'language', 'status'];
  const out: Record<string, string> = {};
  for (const name of names)
    if (await detail(name).count()) out[name] = (await detail(name).innerText()).replace(/\s+/g, ' ').trim();
  return out;
};

describe('file panel', () => {
  it('reads "Select a file to see details" without an active file', async () => {
    await h.page.locator('[data-context-tab="file"]').click();
    await h.page.getByText('Select a file to see details').waitFor();
    expect(await inStores(h.page, 'return store.contextTab')).toBe('file');
  });

  it("shows the active file's name, path, location, size, language and status", async () => {
    await row(h.page, './docs').click();
    await row(h.page, './docs/a.md').click();
    await expect.poll(() => detail('size').count()).toBe(1);
    expect(await details()).toEqual({
      name: 'a.md',
      path: './docs/a.md',
      location: join(copy.dir, 'docs', 'a.md'),
      size: '1.5 KB',
      language: 'Markdown',
      status: 'Saved',
    });
    await panelButton('Copy Path').click();
    await expect.poll(() => h.page.evaluate(() => navigator.clipboard.readText())).toBe('./docs/a.md');
    await shot(h.page, 'file');

    for (const [path, size, status] of [
      ['./small.txt', '1023 B', 'Saved Modified'],
      ['./big.json', '1.0 MB', 'Saved'],
    ] as const) {
      await row(h.page, path).click();
      await expect
        .poll(() =>
          detail('size')
            .innerText()
            .catch(() => ''),
        )
        .toBe(size);
      expect((await details()).status).toBe(status);
    }
    expect(
      await h.page.locator('[data-open-file]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-open-file'))),
    ).toEqual(['./docs/a.md', './small.txt', './big.json']);
  });

  it('saves the modified file, switches and closes files from its list', async () => {
    await h.page.locator('[data-open-file="./small.txt"]').click();
    await expect.poll(() => detail('name').innerText()).toBe('small.txt');
    const save = panelButton('Save');
    expect(await save.isDisabled()).toBe(true);
    await inStores(h.page, "store.updateFileContent('./small.txt', 'typed')");
    await expect.poll(() => h.page.locator('[data-open-file="./small.txt"] .code-context__dot').count()).toBe(1);
    expect((await details()).status).toBe('Modified Modified');
    await save.click();
    await expect.poll(async () => (await details()).status).toBe('Saved Modified');
    expect(readFileSync(join(copy.dir, 'small.txt'), 'utf8')).toBe('typed');

    await panelButton('Close').click();
    await expect.poll(() => h.page.locator('[data-open-file]').count()).toBe(2);
    expect(await inStores(h.page, 'return store.activeFilePath')).toBe('./big.json');
  });

  it('leaves Location and Size out when the stat fails', async () => {
    const stats = (url: URL) => url.pathname === '/files/env-context/stat';
    await h.page.route(stats, (route) => route.fulfill({ status: 500, json: { error: 'no stat' } }));
    await h.page.locator('[data-open-file="./docs/a.md"]').click();
    await expect.poll(() => detail('name').innerText()).toBe('a.md');
    await h.page.waitForTimeout(300);
    expect(Object.keys(await details())).toEqual(['name', 'path', 'language', 'status']);
    await h.page.unroute(stats);
  });
});

describe('Editor settings', () => {
  const setting = (name: string) => h.page.locator(`[data-setting="${name}"]`);
  async function openEditorPage(): Promise<void> {
    await h.page.locator('.settings-button').click();
    await h.page.locator('[data-panel="code-settings"]').click();
    await setting('font-size').waitFor();
  }
  const closeSettings = async () => {
    await h.page.getByRole('button', { name: 'Close settings' }).click();
    await h.page.locator('.settings-modal').waitFor({ state: 'detached' });
  };

  it('writes each value as it changes and shows the kept values next time', async () => {
    await openEditorPage();
    // The stored values were missing: the page writes what it shows.
    await expect.poll(() => storedSetting(h.page, 'code-fontSize')).toBe(undefined);
    await setting('font-size').focus();
    await h.page.keyboard.press('ArrowRight');
    await h.page.keyboard.press('ArrowRight');
    await setting('tab-size').getByRole('button', { name: '4' }).click();
    await setting('word-wrap').click();
    await setting('line-numbers').click();
    await setting('minimap').click();
    await expect
      .poll(async () =>
        Promise.all(
          ['code-fontSize', 'code-tabSize', 'code-wordWrap', 'code-lineNumbers', 'code-minimap'].map((k) =>
            storedSetting(h.page, k),
          ),
        ),
      )
      .toEqual([16, 4, true, false, true]);
    await shot(h.page, 'settings');
    await closeSettings();

    await openEditorPage();
    expect(await setting('font-size').getAttribute('aria-valuenow')).toBe('16');
    expect(await setting('tab-size').locator('[aria-pressed="true"]').innerText()).toBe('4');
    expect(await setting('minimap').getAttribute('aria-checked')).toBe('true');
    await closeSettings();
  });

  it('hides dot-names in the explorer at once and keeps the choice', async () => {
    await openEditorPage();
    expect(await h.page.locator('.code-settings').innerText()).toContain('Files like .git, .env, .gitignore will be visible');
    await setting('hidden-files').click();
    await expect.poll(() => storedSetting(h.page, 'code-showHiddenFiles')).toBe(false);
    expect(await h.page.locator('.code-settings').innerText()).toContain('will be hidden');
    await closeSettings();
    expect(await rowPaths(h.page)).not.toContain('./.env');
    await setting('hidden-files').count();
  });

  it('brings a delay back into 0.1 to 10 s and stores it in ms', async () => {
    await openEditorPage();
    const field = setting('auto-save-delay');
    for (const { typed, shown, ms } of [
      { typed: '25', shown: '10', ms: 10000 },
      { typed: '0.04', shown: '0.1', ms: 100 },
      { typed: '', shown: '1', ms: 1000 },
      { typed: '2.5', shown: '2.5', ms: 2500 },
    ]) {
      await field.fill(typed);
      await field.press('Tab');
      await expect.poll(() => field.inputValue()).toBe(shown);
      await expect.poll(() => storedSetting(h.page, 'code-autoSaveDelay')).toBe(ms);
      expect(await inStores(h.page, 'return store.autoSaveDelay')).toBe(ms);
      expect(await h.page.locator('.code-settings').innerText()).toContain(`Files will be saved ${shown}s after you stop typing`);
    }
    await closeSettings();
  });

  it('shows the delay only for saving after a delay', async () => {
    await openEditorPage();
    await setting('auto-save').click();
    await h.page.locator('.q-menu .q-item', { hasText: 'On focus change' }).click();
    await expect.poll(() => setting('auto-save-delay').count()).toBe(0);
    await expect.poll(() => storedSetting(h.page, 'code-autoSave')).toBe('onFocusChange');
    await setting('auto-save').click();
    await h.page.locator('.q-menu .q-item', { hasText: 'After delay' }).click();
    await setting('auto-save-delay').waitFor();
    await closeSettings();
  });
});
