// Markdown files in the code module's editing pane, on the built page in Chromium against the real
// service and a real working copy: what is saved after task clicks, find and replace, the table menu
// and drops from the tree, where links lead, and the live tables of the repository's files.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page, Request } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness } from './harness';
import { inStores, makeWorkingCopy, openOnWorkingCopy, row, type WorkingCopy } from './codeFixture';

const ENV = 'env-markdown';
const FILLER = Array.from({ length: 80 }, (_, i) => `Paragraph ${i + 1} of the filler.`).join('\n\n');
const FILES: Record<string, string> = {
  'docs/tasks.md': '# Tasks\n\n- [ ] ship it\n- [ ] test it\n',
  'docs/find.md': 'The theme and the theme song.\n',
  'docs/table.md': '| a | b |\n| --- | --- |\n| 1 | 2 |\n',
  'docs/raw.md': 'First paragraph.\n\nSecond paragraph.\n',
  'docs/links.md': `See [[notes]], [the site](https://example.com/) and [setup](#setup).\n\n${FILLER}\n\n## Setup\n\nDone.\n`,
  'docs/dialog.md': '# Setup\n\nsee [xy](#setup)\n',
  'docs/notes.md': '# Notes\n',
  'docs/drop.md': 'Drop here.\n',
  'docs/embeds.md':
    '# Embeds\n\n```json-table\npath: data.json\nsearch: true\n```\n\n```sql-table\npath: app.db\nquery: DELETE FROM t\n```\n',
  'data.json': JSON.stringify([
    { name: 'alpha', n: 1 },
    { name: 'beta', n: 2 },
    { name: 'gamma', n: 3 },
  ]),
  'pic.png': 'not really a picture',
};

let h: PageHarness;
let page: Page;
let copy: WorkingCopy;
const requests: Request[] = [];

beforeAll(async () => {
  h = await startPageHarness();
  page = h.page;
  copy = makeWorkingCopy(h, ENV);
  for (const [path, content] of Object.entries(FILES)) copy.write(path, content);
  copy.git('add', '-A');
  copy.git('commit', '-q', '-m', 'Start');
  page.on('request', (request) => {
    if (request.url().includes(`/files/${ENV}/`)) requests.push(request);
  });
  await openOnWorkingCopy(h, copy);
  await inStores(page, `store.setAutoSaveMode('off')`);
});
afterAll(async () => {
  await h?.close();
});
beforeEach(async () => {
  await inStores(page, `for (const f of [...store.openFiles]) store.closeFile(f.path)`);
  requests.length = 0;
});

const shot = (name: string) => page.screenshot({ path: join(shotsDir, `markdown-${name}.png`) });
const onDisk = (path: string) => readFileSync(join(copy.dir, path), 'utf8');
const writes = () => requests.filter((r) => r.method() === 'POST' && r.url().endsWith('/write')).map((r) => r.postDataJSON());
const editable = () => page.locator('.markdown-rich-editor .ProseMirror');
const dot = (path: string) => page.locator(`[data-tab-path="${path}"] [data-test="modified-dot"]`);

async function open(path: string): Promise<void> {
  await inStores(page, `await store.openFile(arg.env, arg.path)`, { env: ENV, path });
  await editable().waitFor();
}

async function saveWithKeys(path: string): Promise<void> {
  await editable().focus();
  await page.keyboard.press('Control+s');
  await dot(path).waitFor({ state: 'detached' });
}

describe('editing and saving', () => {
  it('opens without writing; a checkbox click marks the tab, and Ctrl+S writes the ticked task', async () => {
    await open('docs/tasks.md');
    await page.waitForTimeout(300);
    expect(writes()).toEqual([]);
    expect(await dot('docs/tasks.md').count()).toBe(0);

    await page.locator('.task-checkbox').first().click();
    await dot('docs/tasks.md').waitFor();
    await shot('task-ticked');
    await saveWithKeys('docs/tasks.md');
    expect(writes()).toHaveLength(1);
    expect(onDisk('docs/tasks.md')).toBe(writes()[0].content);
    // The writer's form: the list is written loose.
    expect(onDisk('docs/tasks.md')).toMatch(/^# Tasks\n\n- \[x\] ship it\n\n- \[ \] test it\n?$/);
  });

  it('a double click opens a block as raw text, and Escape leaves the file as it was', async () => {
    await open('docs/raw.md');
    await editable().getByText('Second paragraph.').dblclick();
    const raw = page.locator('.raw-edit-input');
    await raw.waitFor();
    expect(await raw.innerText()).toBe('Second paragraph.');
    await page.keyboard.type(' more');
    await page.keyboard.press('Escape');
    await raw.waitFor({ state: 'detached' });
    expect(await editable().innerText()).toBe('First paragraph.\n\nSecond paragraph.');
    expect(await inStores(page, `return [store.activeFile.isModified, store.activeFile.content]`)).toEqual([
      false,
      FILES['docs/raw.md'],
    ]);
  });

  it('finds "theme" twice, replaces both as one step, and one Ctrl+Z brings both back', async () => {
    await open('docs/find.md');
    await editable().click();
    await page.keyboard.press('Control+f');
    const search = page.getByPlaceholder('Find...');
    await search.fill('theme');
    const count = page.locator('.markdown-find-panel__count');
    await expect.poll(() => count.innerText()).toBe('1/2');
    await search.press('Enter');
    await expect.poll(() => count.innerText()).toBe('2/2');
    await shot('find');

    await page.getByTitle('Toggle Replace').click();
    await page.getByPlaceholder('Replace with...').fill('tune');
    await page.getByTitle('Replace All').click();
    const content = () => inStores<string>(page, `return store.activeFile.content`);
    await expect.poll(content).toBe('The tune and the tune song.');
    await editable().focus();
    await page.keyboard.press('Control+z');
    await expect.poll(content).toBe('The theme and the theme song.');
  });

  it("the table menu's new row lands in the saved file", async () => {
    await open('docs/table.md');
    await editable().locator('td', { hasText: '1' }).click({ button: 'right' });
    await page.getByText('Add row below').click();
    await dot('docs/table.md').waitFor();
    await saveWithKeys('docs/table.md');
    const rows = onDisk('docs/table.md')
      .split('\n')
      .filter((line) => line.startsWith('|'));
    expect(rows).toHaveLength(4);
    expect(rows[2]).toMatch(/^\|\s*1\s*\|\s*2\s*\|$/);
  });

  it('a tree row dragged over the document and released there inserts the image, and the save writes it', async () => {
    await open('docs/drop.md');
    const box = (await row(page, './pic.png').boundingBox())!;
    await page.mouse.move(box.x + 40, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 40, box.y + box.height / 2 + 8, { steps: 2 });
    const target = (await editable().getByText('Drop here.').boundingBox())!;
    await page.mouse.move(target.x + target.width + 2, target.y + target.height / 2, { steps: 8 });
    await page.mouse.up();
    await dot('docs/drop.md').waitFor();
    expect(await inStores(page, `return store.draggingItem`)).toBe(null);
    await saveWithKeys('docs/drop.md');
    expect(onDisk('docs/drop.md')).toContain(`![pic.png](http://localhost:4446/files/${ENV}/raw?path=pic.png)`);
  });
});

describe('links', () => {
  it('a wikilink opens its file, an anchor scrolls to its heading, and https opens a browser tab while the page stays', async () => {
    await page.evaluate(() => {
      const opened: unknown[] = [];
      Object.assign(window, { opened, open: (...args: unknown[]) => (opened.push(args), null) });
    });
    await open('docs/links.md');
    const heading = editable().locator('h2#setup');
    const headingTop = () => heading.evaluate((e) => e.getBoundingClientRect().top);
    const areaBottom = await editable().evaluate((e) => e.parentElement!.getBoundingClientRect().bottom);
    expect(await headingTop()).toBeGreaterThan(areaBottom);

    await editable().getByText('setup', { exact: true }).click();
    await expect.poll(async () => (await headingTop()) < areaBottom).toBe(true);

    const url = page.url();
    await editable().getByText('the site').click();
    await expect
      .poll(() =>
        page.evaluate(() => {
          const pinia = (document.querySelector('#q-app') as any).__vue_app__.config.globalProperties.$pinia;
          return pinia._s.get('browser')?.tabs.map((tab: { url: string }) => tab.url) ?? [];
        }),
      )
      .toContain('https://example.com/');
    expect([await page.evaluate(() => (window as any).opened), page.url()]).toEqual([[], url]);
    await page.locator('[data-module="code"]').click();

    await editable().getByText('notes', { exact: true }).click();
    await expect.poll(() => inStores(page, `return store.activeFilePath`)).toBe('docs/notes.md');
    await editable().getByText('Notes').waitFor();
    expect(writes()).toEqual([]);
  });

  it('the link dialog opens on a link to #setup as a document link', async () => {
    await open('docs/dialog.md');
    const link = (await editable().getByText('xy').boundingBox())!;
    // Into the link with the keys, so no click on it raises it.
    await editable()
      .getByText('see')
      .click({ position: { x: 1, y: link.height / 2 } });
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowLeft');
    await page.getByTitle('Link (Ctrl+K)').click();
    const dialog = page.locator('.markdown-link-dialog');
    await dialog.waitFor();
    expect(await dialog.innerText()).toContain('Edit Link');
    expect(await dialog.innerText()).toContain('Selected: #setup');
    expect(await dialog.locator('.q-tab--active').textContent()).toContain('Document Link');
    await shot('link-dialog');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });
});

describe('table embeds', () => {
  it("shows the JSON file's rows and filters them; refuses a query that is no SELECT without asking the service", async () => {
    await open('docs/embeds.md');
    const json = page.locator('.json-table-embed');
    await json.locator('tbody tr').first().waitFor();
    expect(await json.locator('tbody tr').allInnerTexts()).toEqual([
      expect.stringMatching(/alpha\s+1/),
      expect.stringMatching(/beta\s+2/),
      expect.stringMatching(/gamma\s+3/),
    ]);
    await json.getByPlaceholder('Filter...').fill('bet');
    await expect.poll(() => json.locator('tbody tr').count()).toBe(1);
    await json.getByPlaceholder('Filter...').fill('zzz');
    await json.getByText('No matching rows').waitFor();

    await page.locator('.sql-table-embed').getByText('Only SELECT queries are allowed in embedded SQL tables').waitFor();
    await shot('embeds');
    expect(requests.filter((r) => r.url().includes('/sqlite/'))).toEqual([]);
    expect(writes()).toEqual([]);
  });
});
