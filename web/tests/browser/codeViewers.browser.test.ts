// Images, JSON files and SQLite databases in the code module's editing pane, on the built page in
// Chromium against the real service, with files made here: zoom and fit, JSON edits kept across tab
// switches and a refused save, then saved to disk where they were made, also when their tab closes; JSON
// that is no table in the code editor; SQLite paging, deletes and the console.
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page, Request } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness } from './harness';
import { inStores, makeWorkingCopy, notices, openOnWorkingCopy, type WorkingCopy } from './codeFixture';

const ENV = 'env-viewers';

// A grey PNG of the given size, written by hand: signature, IHDR, one IDAT, IEND.
function greyPng(width: number, height: number): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff]! ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 0, 0, 0, 0], 8);
  const scanlines = Buffer.alloc((width + 1) * height, 0x80);
  for (let y = 0; y < height; y++) scanlines[y * (width + 1)] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(scanlines)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

interface Database {
  exec(sql: string): void;
  prepare(sql: string): { all(): Record<string, unknown>[]; run(...values: unknown[]): unknown };
  close(): void;
}
const serviceDir = fileURLToPath(new URL('../../../backend/services/native-backend/', import.meta.url));
const Sqlite = createRequire(join(serviceDir, 'package.json'))('better-sqlite3') as new (file: string) => Database;

function withDatabase<T>(file: string, run: (db: Database) => T): T {
  const db = new Sqlite(file);
  try {
    return run(db);
  } finally {
    db.close();
  }
}

const PEOPLE = [
  { name: 'bob', age: 30, code: '007' },
  { name: 'alice', age: 5 },
  { name: 'carol', age: 41, code: 'x' },
];

let h: PageHarness;
let page: Page;
let copy: WorkingCopy;
const requests: Request[] = [];

beforeAll(async () => {
  h = await startPageHarness();
  page = h.page;
  copy = makeWorkingCopy(h, ENV);
  copy.write('big.png', greyPng(4000, 3000));
  copy.write('broken.png', 'not a picture');
  copy.write('people.json', JSON.stringify(PEOPLE, null, 2) + '\n');
  copy.write('notes.txt', 'notes\n');
  withDatabase(join(copy.dir, 'items.db'), (db) => {
    db.exec('CREATE TABLE items (id INTEGER PRIMARY KEY, label TEXT)');
    const insert = db.prepare('INSERT INTO items (label) VALUES (?)');
    for (let i = 1; i <= 250; i++) insert.run(`item ${i}`);
  });
  withDatabase(join(copy.dir, 'other.db'), (db) => db.exec("CREATE TABLE zeta (z TEXT); INSERT INTO zeta VALUES ('last')"));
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

const shot = (name: string) => page.screenshot({ path: join(shotsDir, `viewers-${name}.png`) });
const open = (path: string) => inStores(page, `await store.openFile(arg.env, arg.path)`, { env: ENV, path });
const tab = (path: string) => page.locator(`[data-tab-path="${path}"]`);
const dot = (path: string) => tab(path).locator('[data-test="modified-dot"]');
const button = (name: string) => page.getByRole('button', { name, exact: true });

describe('the image viewer', () => {
  it('fits a 4000 x 3000 picture at 20 % in an 840 x 640 area, and zooms out no further than 10 %', async () => {
    await open('big.png');
    const zoom = page.locator('.image-viewer [data-test="zoom"]');
    await page.locator('[data-test="natural-size"]', { hasText: '4000 x 3000' }).waitFor();
    const area = await page.locator('.image-viewer__body').evaluate((body) => {
      Object.assign((body as HTMLElement).style, { flex: 'none', width: '840px', height: '640px' });
      const inner = body.querySelector('.image-viewer__area')!;
      return [inner.clientWidth, inner.clientHeight];
    });
    expect(area).toEqual([840, 640]);
    await button('Fit to Screen').click();
    expect(await zoom.innerText()).toBe('20%');
    await expect
      .poll(() => page.locator('.image-viewer__image').evaluate((img) => [img.clientWidth, img.clientHeight]))
      .toEqual([800, 600]);
    await shot('image-fit');

    await button('Actual Size (100%)').click();
    for (let i = 0; i < 11; i++) await button('Zoom Out').click();
    expect([await zoom.innerText(), await button('Zoom Out').isDisabled()]).toEqual(['10%', true]);
  });

  it('says so for a file that is no picture', async () => {
    await open('broken.png');
    await page.locator('.image-viewer').getByText('Failed to load image').waitFor();
  });
});

describe('the JSON table viewer', () => {
  const cells = (column: number) =>
    page
      .locator('.json-table-viewer tbody tr')
      .evaluateAll((rows, i) => rows.map((r) => r.querySelectorAll('td')[i]?.textContent?.trim()), column);
  const onDisk = () => JSON.parse(readFileSync(join(copy.dir, 'people.json'), 'utf8'));

  it('sorts by a column both ways', async () => {
    await open('people.json');
    const footer = page.locator('.json-table-viewer [data-test="footer"]');
    await footer.waitFor();
    expect(await footer.innerText()).toBe('3 of 3 rows');
    const name = page.locator('.json-table-viewer thead th', { hasText: 'name' });
    await name.click();
    expect(await cells(1)).toEqual(['alice', 'bob', 'carol']);
    await name.click();
    expect(await cells(1)).toEqual(['carol', 'bob', 'alice']);
  });

  it('keeps an edit across a tab switch and a refused save, then saves it to the file', async () => {
    await open('people.json');
    await page.locator('.json-table-viewer tbody tr').first().locator('td').nth(2).dblclick();
    await page.locator('.json-table-viewer__edit').fill('31');
    await page.keyboard.press('Enter');
    await dot('people.json').waitFor();

    await open('notes.txt');
    await page.locator('.cm-content').waitFor();
    expect(await dot('people.json').count()).toBe(1);
    await tab('people.json').click();
    expect(await cells(2)).toEqual(['31', '5', '41']);
    expect(requests.filter((r) => r.url().includes('/json')).length).toBe(1);

    await page.route('**/files/*/json?*', (route) =>
      route.request().method() === 'PUT'
        ? route.fulfill({ status: 500, contentType: 'application/json', body: '{"error":"Disk is full"}' })
        : route.continue(),
    );
    await button('Save').click();
    await page.locator('[data-test="save-error"]', { hasText: 'Disk is full' }).waitFor();
    expect([await cells(2), await dot('people.json').count()]).toEqual([['31', '5', '41'], 1]);
    await shot('json-refused');
    await page.unroute('**/files/*/json?*');

    await button('Save').click();
    await dot('people.json').waitFor({ state: 'detached' });
    expect(onDisk()).toEqual([{ ...PEOPLE[0], age: 31 }, PEOPLE[1], PEOPLE[2]]);
  });

  it('closing a tab with table edits asks first, and Save writes them through the table', async () => {
    await open('people.json');
    await page.locator('.json-table-viewer tbody tr').nth(1).locator('td').nth(2).dblclick();
    await page.locator('.json-table-viewer__edit').fill('6');
    await page.keyboard.press('Enter');
    await dot('people.json').waitFor();

    await tab('people.json').click({ button: 'middle' });
    const question = page.locator('[data-test="unsaved-changes-dialog"]');
    await question.waitFor();
    expect(await question.locator('[data-test="unsaved-files"] li').allInnerTexts()).toEqual(['people.json']);
    await question.getByRole('button', { name: 'Save', exact: true }).click();
    await tab('people.json').waitFor({ state: 'detached' });
    expect(onDisk()).toEqual([{ ...PEOPLE[0], age: 31 }, { ...PEOPLE[1], age: 6 }, PEOPLE[2]]);
  });
});

describe('JSON files that are no table, and the text of those that are', () => {
  const EXACT = '[\r\n\t{"id": 12345678901234567890, "price": 1.10},\r\n\t{"id": 2, "price": 1e2}\r\n]';
  const onDisk = (path: string) => readFileSync(join(copy.dir, path), 'utf8');
  const editor = () => page.locator('.cm-content');
  const typeAtEnd = async (text: string) => {
    await editor().click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(text);
  };

  it('writes a cell edit to the file at that cell alone, and switches to the text and back with an unsaved edit', async () => {
    copy.write('exact.json', EXACT);
    await open('exact.json');
    await page.locator('.json-table-viewer tbody tr').nth(1).locator('td').nth(2).dblclick();
    await page.locator('.json-table-viewer__edit').fill('2.50');
    await page.keyboard.press('Enter');
    await button('Save').click();
    await dot('exact.json').waitFor({ state: 'detached' });
    expect(onDisk('exact.json')).toBe(EXACT.replace('1e2', '2.50'));

    await page.locator('.json-table-viewer tbody tr').first().locator('td').nth(1).dblclick();
    await page.locator('.json-table-viewer__edit').fill('7');
    await page.keyboard.press('Enter');
    await button('Edit as Text').click();
    await expect.poll(() => editor().innerText()).toContain('{"id": 7, "price": 1.10}');
    await dot('exact.json').waitFor();
    await shot('json-as-text');
    await page.getByRole('button', { name: 'Show as Table' }).click();
    await expect.poll(() => page.locator('.json-table-viewer tbody tr').first().locator('td').nth(1).innerText()).toBe('7');
    await button('Save').click();
    await dot('exact.json').waitFor({ state: 'detached' });
    expect(onDisk('exact.json')).toBe(EXACT.replace('1e2', '2.50').replace('12345678901234567890', '7'));
  });

  it('opens package.json editable in the code editor, and shows where a broken file goes wrong', async () => {
    copy.write('package.json', '{\n  "name": "app",\n  "private": true\n}\n');
    copy.write('broken.json', '{\n  "name": "app"\n  "private": true\n}\n');
    await open('package.json');
    await editor().waitFor();
    expect(await page.locator('.json-table-viewer').count()).toBe(0);
    expect(await page.locator('.cm-lint-marker-error').count()).toBe(0);
    await typeAtEnd('\n');
    await dot('package.json').waitFor();
    await page.keyboard.press('Control+s');
    await dot('package.json').waitFor({ state: 'detached' });
    expect(onDisk('package.json')).toBe('{\n  "name": "app",\n  "private": true\n}\n\n');

    await open('broken.json');
    // The error is marked in the gutter and on the line where the comma is missing.
    await page.locator('.cm-lint-marker-error').waitFor();
    expect(await page.locator('.cm-line:has(.cm-lintPoint-error, .cm-lintRange-error)').innerText()).toBe('  "private": true');
    await shot('json-syntax-error');
    expect(await page.getByRole('button', { name: 'Show as Table' }).count()).toBe(0);
  });

  it('opens a 30 MB array as text with the reason, and the window keeps answering', async () => {
    const row = JSON.stringify({ id: 1, name: 'a row of the large file', tags: ['x', 'y'], price: 12.5 });
    writeFileSync(join(copy.dir, 'large.json'), `[\n${Array.from({ length: 420_000 }, () => row).join(',\n')}\n]\n`);
    await open('large.json');
    await page.locator('[data-test="json-notice"]', { hasText: 'This file is larger than 2 MB, so it opens as text' }).waitFor();
    await expect.poll(() => editor().innerText()).toContain('a row of the large file');
    expect(await page.locator('.json-table-viewer').count()).toBe(0);
    await shot('json-large');
    await open('notes.txt');
    await expect.poll(async () => (await editor().innerText()).trim()).toBe('notes');
    // Reading, sending and laying out 30 MB takes its time on a busy machine with two cores.
  }, 240_000);

  it('says why a table cannot be shown, and keeps the text view for it', async () => {
    copy.write('deep.json', '['.repeat(5000) + ']'.repeat(5000));
    await open('deep.json');
    await page
      .locator('.json-table-viewer [data-test="error"]', {
        hasText: 'Cannot show deep.json: its arrays and objects are nested more than 1000 levels deep',
      })
      .waitFor();
    await button('Edit as Text').click();
    await editor().waitFor();
    await typeAtEnd(',');
    await page.getByRole('button', { name: 'Show as Table' }).click();
    await expect.poll(() => notices(page)).toContainEqual(expect.stringContaining('The text is not valid JSON: '));
    expect(await page.locator('.json-table-viewer').count()).toBe(0);
  });
});

describe('the SQLite viewer', () => {
  const pageText = () => page.locator('.sqlite-viewer [data-test="page"]').innerText();
  const executes = () => requests.filter((r) => r.url().includes('/sqlite/execute'));
  const count = () => withDatabase(join(copy.dir, 'items.db'), (db) => db.prepare('SELECT COUNT(*) AS n FROM items').all()[0]!.n);

  it('pages through 250 rows, deletes a row only when confirmed, searches from page 3, edits a row and runs a console query', async () => {
    await open('items.db');
    await expect.poll(pageText).toBe('1-100 of 250');
    await button('Next page').click();
    await button('Next page').click();
    await expect.poll(pageText).toBe('201-250 of 250');
    await shot('sqlite');

    const firstDelete = page.locator('.sqlite-viewer__rows [aria-label="Delete"]').first();
    page.once('dialog', (dialog) => void dialog.dismiss());
    await firstDelete.click();
    await page.waitForTimeout(200);
    expect([executes().length, count()]).toEqual([0, 250]);
    page.once('dialog', (dialog) => void dialog.accept());
    await firstDelete.click();
    await expect.poll(count).toBe(249);
    expect(executes()).toHaveLength(1);

    // A search from page 3 starts at the first page of what it finds; an edit changes only that row.
    await page.locator('.sqlite-viewer').getByPlaceholder('Search...').fill('item 24');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.locator('.sqlite-viewer__rows tbody tr').count()).toBe(11);
    await page.locator('.sqlite-viewer__rows [aria-label="Edit"]').first().click();
    const dialog = page.locator('.q-dialog');
    expect(await dialog.locator('.text-h6').innerText()).toBe('Edit Row');
    await dialog.getByLabel('label (TEXT)').fill('renamed');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.waitFor({ state: 'detached' });
    const labels = () =>
      withDatabase(join(copy.dir, 'items.db'), (db) => db.prepare('SELECT id, label FROM items WHERE id IN (23, 24, 25)').all());
    expect(labels()).toEqual([
      { id: 23, label: 'item 23' },
      { id: 24, label: 'renamed' },
      { id: 25, label: 'item 25' },
    ]);

    await button('SQL Console').click();
    await page.getByPlaceholder('SELECT * FROM table_name WHERE ...').fill('SELECT * FROM items LIMIT 150');
    await button('Run').click();
    await page.locator('[data-test="console-more"]').waitFor();
    expect(await page.locator('[data-test="console-more"]').innerText()).toBe('Showing first 100 of 150 rows');
  });

  it("shows the next file's first table after a switch", async () => {
    await open('items.db');
    await expect.poll(() => page.locator('.sqlite-viewer [data-test="table-name"]').innerText()).toBe('items');
    await open('other.db');
    await expect.poll(() => page.locator('.sqlite-viewer [data-test="table-name"]').innerText()).toBe('zeta');
    await page.locator('.sqlite-viewer').getByText('last').waitFor();
  });
});
