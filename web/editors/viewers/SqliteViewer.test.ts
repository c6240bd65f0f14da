// The SQLite viewer against the real workspace service and real database files.
import fs from 'node:fs';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { DOMWrapper, flushPromises, type VueWrapper } from '@vue/test-utils';
import SqliteViewer from './SqliteViewer.vue';
import {
  logAnswers,
  type AnswerLog,
  mountViewer,
  serviceAvailable,
  startViewerService,
  until,
  withDatabase,
  type ViewerService,
} from './testing/viewerService';

vi.mock('../../services/config', async (original) =>
  (await import('./testing/viewerService')).pointedAtService(await original<object>()),
);

let svc: ViewerService;
let wrapper: VueWrapper | undefined;
let answers: AnswerLog;

// people: 250 rows with a key; "q_keyless": two equal rows and a NULL, no key; "r_blobs": a
// blob column; 'we"ird': a name holding a double quote.
function makeAppDb(name: string): void {
  fs.rmSync(svc.file(name), { force: true });
  withDatabase(svc.file(name), (db) => {
    db.exec(`
      CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT NOT NULL, age INTEGER, code TEXT);
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250)
        INSERT INTO people (name, age, code) SELECT 'person' || i, 20 + i % 50, NULL FROM n;
      UPDATE people SET code = '007' WHERE id = 3;
      UPDATE people SET code = '' WHERE id = 4;
      CREATE TABLE q_keyless (body TEXT, tag TEXT);
      INSERT INTO q_keyless VALUES ('same', NULL), ('same', NULL), ('other', 'x');
      CREATE TABLE r_blobs (id INTEGER PRIMARY KEY, data BLOB, note TEXT);
      INSERT INTO r_blobs VALUES (1, X'0102FF', 'n');
      CREATE TABLE "we""ird" ("v""1" TEXT);
      INSERT INTO "we""ird" VALUES ('q');
    `);
  });
}

function query(name: string, sql: string): Record<string, unknown>[] {
  return withDatabase(svc.file(name), (db) => db.prepare(sql).all());
}

const isSchema = (url: string) => url.includes('/sqlite/schema?');

// Mounted, with the first table's page and schema read.
async function open(filePath: string) {
  wrapper = mountViewer(SqliteViewer, { projectId: svc.projectId, filePath });
  await until(() => expect(wrapper!.findAll('tbody tr').length).toBeGreaterThan(0));
  await until(() => expect(answers.read(isSchema)).toBe(answers.sent(isSchema)));
  return wrapper;
}

const body = () => new DOMWrapper(document.body);
const text = (w: VueWrapper, test: string) => w.get(`[data-test="${test}"]`).text();
const cells = (w: VueWrapper, row: number) =>
  w
    .findAll('.sqlite-viewer__rows tbody tr')
    [row]!.findAll('td')
    .slice(1)
    .map((td) => td.text());
const firstColumn = (w: VueWrapper) => w.findAll('.sqlite-viewer__rows tbody tr').map((tr) => tr.findAll('td')[1]?.text());
const buttonByLabel = (root: { findAll(selector: string): DOMWrapper<Element>[] }, label: string) =>
  root
    .findAll('button')
    .find((b) => b.attributes('aria-label') === label || (b.find('.block').exists() && b.find('.block').text() === label))!;

const tableItem = (w: VueWrapper, name: string) => w.findAll('[data-table]').find((t) => t.attributes('data-table') === name)!;

async function chooseTable(w: VueWrapper, name: string) {
  const schemas = answers.sent(isSchema);
  await tableItem(w, name).trigger('click');
  await until(() => expect(text(w, 'table-name')).toBe(name));
  await until(() => expect(w.find('.sqlite-viewer__rows').exists()).toBe(true));
  await until(() => expect(answers.read(isSchema)).toBe(schemas + 1));
}

// The row dialog of the given row, or of "Add Row".
async function openRowDialog(w: VueWrapper, row: number | 'add') {
  if (row === 'add') await buttonByLabel(w, 'Add Row').trigger('click');
  else await w.findAll('.sqlite-viewer__rows tbody tr')[row]!.get('button[aria-label="Edit"]').trigger('click');
  await until(() => expect(body().find('.sqlite-row-dialog').exists()).toBe(true));
  return body().get('.sqlite-row-dialog');
}

// Opens the row dialog, sets the texts and saves.
async function saveRowDialog(w: VueWrapper, row: number | 'add', texts: Record<string, string>) {
  await openRowDialog(w, row);
  for (const [column, value] of Object.entries(texts)) await body().get(`input[data-column='${column}']`).setValue(value);
  await buttonByLabel(body().get('.sqlite-row-dialog'), 'Save').trigger('click');
}

const dialogClosed = () => until(() => expect(body().find('.sqlite-row-dialog').exists()).toBe(false));

describe.skipIf(!serviceAvailable())('SqliteViewer', () => {
  beforeAll(async () => {
    svc = await startViewerService();
  });

  beforeEach(() => {
    makeAppDb('app.db');
    answers = logAnswers();
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  afterAll(async () => {
    await svc?.service.stop();
  });

  it('opens the first table a page at a time and searches from the first page', async () => {
    const w = await open('app.db');
    expect(w.findAll('[data-table]').map((t) => t.text())).toEqual([
      'table_chartpeople',
      'table_chartq_keyless',
      'table_chartr_blobs',
      'table_chartwe"ird',
    ]);
    expect(text(w, 'table-name')).toBe('people');
    expect(w.text()).toContain('250 rows');
    expect(w.findAll('.sqlite-viewer__rows thead th').map((th) => th.text())).toEqual(['Actions', 'id', 'name', 'age', 'code']);
    expect(cells(w, 2)).toEqual(['3', 'person3', '23', '007']);
    expect(cells(w, 0)[3]).toBe('NULL');

    const previous = buttonByLabel(w, 'Previous page');
    const next = buttonByLabel(w, 'Next page');
    expect(text(w, 'page')).toBe('1-100 of 250');
    expect(previous.attributes('disabled')).toBeDefined();
    for (const [page, first] of [
      ['101-200 of 250', '101'],
      ['201-250 of 250', '201'],
    ]) {
      await next.trigger('click');
      await until(() => expect(text(w, 'page')).toBe(page));
      await until(() => expect(firstColumn(w)[0]).toBe(first));
    }
    expect(next.attributes('disabled')).toBeDefined();
    expect(firstColumn(w)).toHaveLength(50);

    const search = w.get('.sqlite-viewer__search input');
    await search.setValue('person7');
    await search.trigger('keydown', { key: 'Enter' });
    await until(() => expect(w.text()).toContain('11 rows'));
    expect(firstColumn(w)[0]).toBe('7');
    expect(w.find('[data-test="page"]').exists()).toBe(false);

    await chooseTable(w, 'we"ird');
    expect(w.findAll('.sqlite-viewer__rows thead th').map((th) => th.text())).toEqual(['Actions', 'v"1']);
    expect(cells(w, 0)).toEqual(['q']);
    expect((search.element as HTMLInputElement).value).toBe('');
  });

  it('saves only the changed columns of an edited row and adds rows, with the key left to the database', async () => {
    const w = await open('app.db');
    const dialog = await openRowDialog(w, 2);
    expect(dialog.get('.text-h6').text()).toBe('Edit Row');
    expect(dialog.findAll('input').map((i) => [i.attributes('aria-label'), (i.element as HTMLInputElement).value])).toEqual([
      ['id (INTEGER, PK)', '3'],
      ['name (TEXT)', 'person3'],
      ['age (INTEGER)', '23'],
      ['code (TEXT)', '007'],
    ]);
    expect(dialog.get("input[data-column='id']").attributes('disabled')).toBeDefined();
    expect(dialog.get("input[data-column='name']").attributes('placeholder')).toBeUndefined();
    expect(dialog.get("input[data-column='age']").attributes('placeholder')).toBe('NULL');
    // Nothing changed: no statement, the dialog closes.
    const sent = answers.sent();
    await buttonByLabel(dialog, 'Save').trigger('click');
    await dialogClosed();
    expect(answers.sent()).toBe(sent);

    await saveRowDialog(w, 2, { name: 'Zed', age: '12.5' });
    await dialogClosed();
    await until(() => expect(cells(w, 2)).toEqual(['3', 'Zed', '12.5', '007']));
    await saveRowDialog(w, 3, { age: 'NULL' });
    await dialogClosed();
    expect(query('app.db', 'SELECT id, name, age, code, typeof(code) AS t FROM people WHERE id IN (3, 4)')).toEqual([
      { id: 3, name: 'Zed', age: 12.5, code: '007', t: 'text' },
      { id: 4, name: 'person4', age: null, code: '', t: 'text' },
    ]);

    await saveRowDialog(w, 'add', { name: 'abc', age: 'true' });
    await dialogClosed();
    await until(() => expect(w.text()).toContain('251 rows'));
    expect(query('app.db', 'SELECT * FROM people WHERE id = 251')).toEqual([{ id: 251, name: 'abc', age: 1, code: null }]);

    // A NOT NULL column left empty: the service's text, and the dialog stays open.
    await saveRowDialog(w, 'add', { age: '3' });
    await until(() => expect(body().find('[data-test="row-error"]').exists()).toBe(true));
    expect(body().get('[data-test="row-error"]').text()).toBe('NOT NULL constraint failed: people.name');
    expect(body().find('.sqlite-row-dialog').exists()).toBe(true);
    await buttonByLabel(body().get('.sqlite-row-dialog'), 'Cancel').trigger('click');
    await dialogClosed();
    expect(query('app.db', 'SELECT COUNT(*) AS n FROM people')).toEqual([{ n: 251 }]);
  });

  it('deletes a row only when confirmed, and tells when the row is gone', async () => {
    const w = await open('app.db');
    const confirm = vi.fn(() => false);
    vi.stubGlobal('confirm', confirm);
    const sent = answers.sent();
    await w.findAll('.sqlite-viewer__rows tbody tr')[0]!.get('button[aria-label="Delete"]').trigger('click');
    await flushPromises();
    expect(confirm).toHaveBeenCalledWith('Delete this row?');
    expect(answers.sent()).toBe(sent);

    confirm.mockReturnValue(true);
    await w.findAll('.sqlite-viewer__rows tbody tr')[0]!.get('button[aria-label="Delete"]').trigger('click');
    await until(() => expect(w.text()).toContain('249 rows'));
    expect(firstColumn(w)[0]).toBe('2');
    expect(query('app.db', 'SELECT MIN(id) AS id FROM people')).toEqual([{ id: 2 }]);

    // Deleted behind the viewer's back: nothing to delete or save.
    withDatabase(svc.file('app.db'), (db) => db.exec('DELETE FROM people WHERE id IN (2, 3)'));
    await w.findAll('.sqlite-viewer__rows tbody tr')[0]!.get('button[aria-label="Delete"]').trigger('click');
    await until(() => expect(w.find('[data-test="error"]').exists()).toBe(true));
    expect(text(w, 'error')).toBe('Row not found');
    await chooseTable(w, 'people');
    withDatabase(svc.file('app.db'), (db) => db.exec('DELETE FROM people WHERE id = 4'));
    await saveRowDialog(w, 0, { name: 'gone' });
    await until(() => expect(body().find('[data-test="row-error"]').exists()).toBe(true));
    expect(body().get('[data-test="row-error"]').text()).toBe('Row not found');
  });

  it('finds rows of a keyless table by every column, NULL included, one row at a time; blobs stay as they are', async () => {
    const w = await open('app.db');
    await chooseTable(w, 'q_keyless');
    await saveRowDialog(w, 0, { body: 'changed' });
    await dialogClosed();
    await until(() => expect(firstColumn(w)).toEqual(expect.arrayContaining(['changed'])));
    expect(query('app.db', 'SELECT body, tag FROM q_keyless ORDER BY rowid')).toEqual([
      { body: 'changed', tag: null },
      { body: 'same', tag: null },
      { body: 'other', tag: 'x' },
    ]);

    vi.stubGlobal(
      'confirm',
      vi.fn(() => true),
    );
    await w.findAll('.sqlite-viewer__rows tbody tr')[1]!.get('button[aria-label="Delete"]').trigger('click');
    await until(() => expect(w.text()).toContain('2 rows'));
    expect(query('app.db', 'SELECT body FROM q_keyless ORDER BY rowid')).toEqual([{ body: 'changed' }, { body: 'other' }]);

    await chooseTable(w, 'r_blobs');
    expect(cells(w, 0)).toEqual(['1', '{"type":"Buffer","data":[1,2,255]}', 'n']);
    await saveRowDialog(w, 0, { note: 'm' });
    await dialogClosed();
    await until(() => expect(cells(w, 0)).toEqual(['1', '{"type":"Buffer","data":[1,2,255]}', 'm']));
    expect(query('app.db', 'SELECT hex(data) AS data, note FROM r_blobs')).toEqual([{ data: '0102FF', note: 'm' }]);
    await w.findAll('.sqlite-viewer__rows tbody tr')[0]!.get('button[aria-label="Edit"]').trigger('click');
    await until(() => expect(body().find('.sqlite-row-dialog').exists()).toBe(true));
    expect(body().get("input[data-column='data']").attributes('readonly')).toBeDefined();
    expect(body().get("input[data-column='note']").attributes('readonly')).toBeUndefined();
  });

  it('shows the schema, and runs console queries showing the first 100 rows', async () => {
    const w = await open('app.db');
    await buttonByLabel(w, 'View Schema').trigger('click');
    await until(() => expect(body().find('.sqlite-schema-dialog').exists()).toBe(true));
    const schema = body().get('.sqlite-schema-dialog');
    expect(schema.text()).toContain('Schema: people');
    expect(schema.findAll('tr').map((tr) => tr.findAll('th, td').map((c) => c.text()))).toEqual([
      ['Column', 'Type', 'Nullable', 'PK', 'Default'],
      ['id', 'INTEGER', 'Yes', 'Yes', ''],
      ['name', 'TEXT', 'No', '', ''],
      ['age', 'INTEGER', 'Yes', '', ''],
      ['code', 'TEXT', 'Yes', '', ''],
    ]);
    await buttonByLabel(schema, 'Close').trigger('click');

    const toggle = buttonByLabel(w, 'SQL Console');
    await toggle.trigger('click');
    expect(toggle.text()).toContain('Hide SQL');
    const console = w.get('.sqlite-console-panel');
    expect(console.text()).toContain('SQL Console (SELECT only)');
    const input = console.get('textarea');
    expect(input.attributes('placeholder')).toBe('SELECT * FROM table_name WHERE ...');
    await input.setValue('SELECT id, name FROM people ORDER BY id LIMIT 150');
    await input.trigger('keydown', { key: 'Enter', ctrlKey: true });
    await until(() => expect(console.find('[data-test="console-more"]').exists()).toBe(true));
    expect(console.get('[data-test="console-more"]').text()).toBe('Showing first 100 of 150 rows');
    expect(console.findAll('tbody tr')).toHaveLength(100);
    expect(console.findAll('thead th').map((th) => th.text())).toEqual(['id', 'name']);

    for (const sql of ['DELETE FROM people', 'SELECT 1; SELECT 2']) {
      await input.setValue(sql);
      await buttonByLabel(console, 'Run').trigger('click');
      await until(() => expect(console.find('[data-test="console-error"]').exists()).toBe(true));
      expect(console.get('[data-test="console-error"]').text()).not.toBe('');
    }
    expect(query('app.db', 'SELECT COUNT(*) AS n FROM people')).toEqual([{ n: 250 }]);
  });

  it("shows the second file's first table when the first file's answers come late", async () => {
    withDatabase(svc.file('b.db'), (db) => db.exec("CREATE TABLE zeta (z TEXT); INSERT INTO zeta VALUES ('from b');"));
    vi.restoreAllMocks();
    answers = logAnswers({ hold: true });
    const ofA = (url: string) => url.includes('path=app.db');
    const ofB = (url: string) => url.includes('path=b.db');
    const w = mountViewer(SqliteViewer, { projectId: svc.projectId, filePath: 'app.db' });
    wrapper = w;
    await until(() => expect(answers.held(ofA)).toBe(1));
    await w.setProps({ filePath: 'b.db' });
    await until(() => expect(answers.held(ofB)).toBe(1));

    // app.db's table list arrives after the switch, before b.db's: it must not choose "people".
    answers.release(ofA);
    await until(() => expect(answers.read(ofA)).toBe(1));
    await flushPromises();
    expect(answers.held(ofA)).toBe(0);
    answers.release(ofB);
    await until(() => expect(answers.held(ofB)).toBe(2));
    answers.release(ofB);
    await until(() => expect(firstColumn(w)).toEqual(['from b']));
    expect(text(w, 'table-name')).toBe('zeta');
    expect(w.findAll('[data-table]').map((t) => t.attributes('data-table'))).toEqual(['zeta']);
    expect(answers.read(ofA)).toBe(1);
  });

  it('shows the service text for a file that is no database and a table it does not know', async () => {
    fs.writeFileSync(svc.file('notes.db'), 'plain text, not a database');
    wrapper = mountViewer(SqliteViewer, { projectId: svc.projectId, filePath: 'notes.db' });
    await until(() => expect(wrapper!.find('[data-test="error"]').exists()).toBe(true));
    expect(text(wrapper, 'error')).toMatch(/not a database/);
    expect(wrapper.text()).toContain('No tables found');
    expect(wrapper.text()).not.toContain('Select a table to view data');
    wrapper.unmount();

    const w = await open('app.db');
    withDatabase(svc.file('app.db'), (db) => db.exec('DROP TABLE q_keyless'));
    await tableItem(w, 'q_keyless').trigger('click');
    await until(() => expect(w.find('[data-test="error"]').exists()).toBe(true));
    expect(text(w, 'error')).toBe('Table not found: q_keyless');
  });
});
