// The JSON table viewer against the real workspace service and real files.
import fs from 'node:fs';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import JsonTableViewer from './JsonTableViewer.vue';
import { mountViewer, serviceAvailable, startViewerService, until, type ViewerService } from './testing/viewerService';

vi.mock('../../services/config', async (original) =>
  (await import('./testing/viewerService')).pointedAtService(await original<object>()),
);

let svc: ViewerService;
let wrapper: VueWrapper | undefined;

const PEOPLE = [
  { name: 'bob', age: 30, code: '007' },
  { name: 'Alice', age: 5, flags: { admin: true } },
  { name: 'carol', code: 'x' },
];

function writeJson(name: string, value: unknown): void {
  fs.writeFileSync(svc.file(name), JSON.stringify(value, null, 2) + '\n');
}

function readJson(name: string): unknown {
  return JSON.parse(fs.readFileSync(svc.file(name), 'utf8'));
}

async function open(filePath: string, props: Record<string, unknown> = {}) {
  wrapper = mountViewer(JsonTableViewer, { projectId: svc.projectId, filePath, ...props });
  await until(() => expect(wrapper!.find('[data-test="footer"]').exists()).toBe(true));
  return wrapper;
}

const footer = (w: VueWrapper) => w.get('[data-test="footer"]').text();
const headers = (w: VueWrapper) => w.findAll('thead th').map((th) => th.text());
const column = (w: VueWrapper, i: number) => w.findAll('tbody tr').map((tr) => tr.findAll('td')[i]?.text());
const modifiedEvents = (w: VueWrapper) => (w.emitted('modified') ?? []).map((e) => e[0]);
const button = (w: VueWrapper, label: string) => w.findAll('button').find((b) => b.text().includes(label));

async function editCell(w: VueWrapper, row: number, col: number, text: string | undefined, key: 'Enter' | 'Escape' | 'blur') {
  await w.findAll('tbody tr')[row]!.findAll('td')[col]!.trigger('dblclick');
  const input = w.get('input.json-table-viewer__edit');
  expect(document.activeElement).toBe(input.element);
  if (text !== undefined) await input.setValue(text);
  if (key === 'blur') await input.trigger('blur');
  else await input.trigger('keydown', { key });
  expect(w.find('input.json-table-viewer__edit').exists()).toBe(false);
}

describe.skipIf(!serviceAvailable())('JsonTableViewer', () => {
  beforeAll(async () => {
    svc = await startViewerService();
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = undefined;
  });

  afterAll(async () => {
    await svc?.service.stop();
  });

  it('shows the rows, sorts twice by a column some rows lack, and keeps the # of each row', async () => {
    writeJson('people.json', PEOPLE);
    const w = await open('people.json');
    expect(footer(w)).toBe('3 of 3 rows');
    expect(headers(w)).toEqual(['#', 'name', 'age', 'code', 'flags', 'Actions']);
    expect(column(w, 4)).toEqual(['', '{"admin":true}', '']);
    expect(w.findAll('tbody tr')[2]!.findAll('td')[2]!.attributes('title')).toBe('');

    const code = w.findAll('thead th')[3]!;
    await code.trigger('click');
    expect(column(w, 0)).toEqual(['2', '1', '3']);
    expect(code.text()).toContain('arrow_upward');
    await code.trigger('click');
    expect(column(w, 0)).toEqual(['3', '1', '2']);
    expect(code.text()).toContain('arrow_downward');
    await w.findAll('thead th')[1]!.trigger('click');
    expect(column(w, 1)).toEqual(['Alice', 'bob', 'carol']);

    await w.get('input[placeholder="Search..."]').setValue('AL');
    expect(column(w, 0)).toEqual(['2']);
    expect(footer(w)).toBe('1 of 3 rows (filtered)');
    await w.get('input[placeholder="Search..."]').setValue('nobody');
    expect(column(w, 0)).toEqual(['No matching rows']);
    expect(modifiedEvents(w)).toEqual([]);
  });

  it('leaves a cell opened and left unchanged as it was, and saves an edit to the file', async () => {
    writeJson('people.json', PEOPLE);
    const w = await open('people.json');

    // "007" stays text, an object stays an object, a missing key stays missing.
    await editCell(w, 0, 3, undefined, 'blur');
    await editCell(w, 1, 4, undefined, 'Enter');
    await editCell(w, 2, 2, undefined, 'blur');
    expect(w.text()).not.toContain('Unsaved changes');
    expect(button(w, 'Save')).toBeUndefined();
    expect(modifiedEvents(w)).toEqual([false, false, false]);

    await editCell(w, 0, 2, '42', 'Enter');
    await editCell(w, 1, 1, 'Alicia', 'blur');
    await editCell(w, 2, 1, 'ignored', 'Escape');
    expect(w.text()).toContain('Unsaved changes');
    expect(new Set(modifiedEvents(w).slice(3))).toEqual(new Set([true]));

    await button(w, 'Save')!.trigger('click');
    await until(() => expect(w.text()).not.toContain('Unsaved changes'));
    expect(modifiedEvents(w).at(-1)).toBe(false);
    expect(readJson('people.json')).toEqual([
      { name: 'bob', age: 42, code: '007' },
      { name: 'Alicia', age: 5, flags: { admin: true } },
      { name: 'carol', code: 'x' },
    ]);

    // Editing back to what was saved clears the modified state.
    await editCell(w, 2, 1, 'carl', 'Enter');
    expect(modifiedEvents(w).at(-1)).toBe(true);
    await editCell(w, 2, 1, 'carol', 'Enter');
    expect(modifiedEvents(w).at(-1)).toBe(false);
    expect(w.text()).not.toContain('Unsaved changes');
  });

  it('writes back only what was edited: every other value, the indentation and the line ends stay as written', async () => {
    const text =
      '[\r\n\t{"id": 12345678901234567890, "price": 1.10, "name": "caf\\u00e9"},\r\n\t{"id": 2, "price": 1e2, "name": "b"},\r\n\t{"id": 3}\r\n]';
    fs.writeFileSync(svc.file('exact.json'), text);
    const w = await open('exact.json');
    expect(column(w, 1)).toEqual(['12345678901234567890', '2', '3']);
    expect(column(w, 2)).toEqual(['1.10', '1e2', '']);
    await editCell(w, 1, 3, 'bee', 'Enter');
    await editCell(w, 2, 2, '12345678901234567891', 'Enter');
    await editCell(w, 0, 1, '12345678901234567890', 'blur');
    await w.findAll('tbody tr')[0]!.get('button[aria-label="Delete row"]').trigger('click');
    await button(w, 'Add Row')!.trigger('click');
    await button(w, 'Save')!.trigger('click');
    await until(() => expect(w.text()).not.toContain('Unsaved changes'));
    expect(fs.readFileSync(svc.file('exact.json'), 'utf8')).toBe(
      '[\r\n\t{"id": 2, "price": 1e2, "name": "bee"},\r\n\t{"id": 3, "price": 12345678901234567891},\r\n\t{"id": "", "price": "", "name": ""}\r\n]',
    );
    expect(w.emitted('saved')?.at(-1)).toEqual([fs.readFileSync(svc.file('exact.json'), 'utf8')]);
  });

  it('draws a hundred rows at a time, and turns to the page of a row added', async () => {
    writeJson(
      'many.json',
      Array.from({ length: 200 }, (_, i) => ({ n: i + 1, tag: i % 2 ? 'odd' : 'even' })),
    );
    const w = await open('many.json');
    const page = () => w.get('[data-test="page"]').text();
    const pageButton = (name: string) => w.get(`button[aria-label="${name}"]`);
    expect([footer(w), page(), column(w, 0).length, column(w, 0)[99]]).toEqual(['200 of 200 rows', '1-100 of 200', 100, '100']);
    await pageButton('Next page').trigger('click');
    expect([page(), column(w, 0)[0], pageButton('Next page').attributes('disabled')]).toEqual(['101-200 of 200', '101', '']);

    // Another search starts at the first page; with a page's rows or fewer there is no paging.
    await w.get('input[placeholder="Search..."]').setValue('odd');
    expect([column(w, 0)[0], column(w, 0).length, w.find('[data-test="page"]').exists()]).toEqual(['2', 100, false]);
    await w.get('input[placeholder="Search..."]').setValue('');

    await button(w, 'Add Row')!.trigger('click');
    expect([page(), column(w, 0)]).toEqual(['201-201 of 201', ['201']]);
    await w.findAll('tbody tr')[0]!.get('button[aria-label="Delete row"]').trigger('click');
    await flushPromises();
    expect([page(), column(w, 0)[99]]).toEqual(['101-200 of 200', '200']);
    // A hundred rows drawn again and again take a while in happy-dom on a busy machine.
  }, 60_000);

  it('opens read-only, saying why, a file whose values could not all be kept by a save', async () => {
    fs.writeFileSync(svc.file('twice.json'), '[{"a": 1, "a": 2}]');
    const w = await open('twice.json');
    expect(w.get('[data-test="read-only"]').text()).toContain('The key "a" appears twice in one object with different values');
    expect(headers(w)).toEqual(['#', 'a']);
    await w.findAll('tbody tr')[0]!.findAll('td')[1]!.trigger('dblclick');
    await flushPromises();
    expect(w.find('input.json-table-viewer__edit').exists()).toBe(false);
    expect(button(w, 'Add Row')).toBeUndefined();
  });

  it('starts from unsaved text it is handed, and hands its own unsaved text on for "Edit as Text"', async () => {
    fs.writeFileSync(svc.file('draft.json'), '[{"a": 1}]\n');
    const w = await open('draft.json', { unsaved: { text: '[{"a": 1}, {"a": 2}]\n', saved: '[{"a": 1}]\n' } });
    expect(column(w, 1)).toEqual(['1', '2']);
    expect(w.text()).toContain('Unsaved changes');
    await w.get('[data-test="edit-as-text"]').trigger('click');
    expect(w.emitted('showText')).toEqual([['[{"a": 1}, {"a": 2}]\n']]);
    await editCell(w, 1, 1, '1', 'Enter');
    await w.findAll('tbody tr')[1]!.get('button[aria-label="Delete row"]').trigger('click');
    expect(w.text()).not.toContain('Unsaved changes');
    await w.get('[data-test="edit-as-text"]').trigger('click');
    expect(w.emitted('showText')?.at(-1)).toEqual([undefined]);
  });

  it('keeps the data and the edits when the service refuses the save, and saves them on the next press', async () => {
    writeJson('keep.json', PEOPLE);
    const w = await open('keep.json');
    await editCell(w, 0, 1, 'robert', 'Enter');
    await button(w, 'Add Row')!.trigger('click');
    expect(footer(w)).toBe('4 of 4 rows');

    fs.renameSync(svc.root, `${svc.root}-away`);
    try {
      await button(w, 'Save')!.trigger('click');
      await until(() => expect(w.find('[data-test="save-error"]').exists()).toBe(true));
    } finally {
      fs.renameSync(`${svc.root}-away`, svc.root);
    }
    expect(w.get('[data-test="save-error"]').text()).toContain(`Project not found: ${svc.projectId}`);
    expect(column(w, 1)).toEqual(['robert', 'Alice', 'carol', '']);
    expect(w.text()).toContain('Unsaved changes');
    expect(modifiedEvents(w).at(-1)).toBe(true);

    await button(w, 'Save')!.trigger('click');
    await until(() => expect(w.text()).not.toContain('Unsaved changes'));
    expect(w.find('[data-test="save-error"]').exists()).toBe(false);
    expect(readJson('keep.json')).toEqual([
      { ...PEOPLE[0], name: 'robert' },
      PEOPLE[1],
      PEOPLE[2],
      { name: '', age: '', code: '', flags: '' },
    ]);

    await w.findAll('tbody tr')[3]!.get('button[aria-label="Delete row"]').trigger('click');
    expect(footer(w)).toBe('3 of 3 rows');
    expect(modifiedEvents(w).at(-1)).toBe(true);
  });

  it('replaces the view with a load failure and "Retry", and loads again on it', async () => {
    fs.writeFileSync(svc.file('broken.json'), '[{"a": 1},');
    const w = mountViewer(JsonTableViewer, { projectId: svc.projectId, filePath: 'broken.json' });
    wrapper = w;
    expect(w.text()).toContain('Loading JSON...');
    await until(() => expect(w.find('[data-test="error"]').exists()).toBe(true));
    expect(w.get('[data-test="error"]').text()).toMatch(/^Invalid JSON in broken\.json: /);
    expect(w.find('[data-test="footer"]').exists()).toBe(false);

    writeJson('broken.json', [{ a: 1 }]);
    await button(w, 'Retry')!.trigger('click');
    await until(() => expect(w.find('[data-test="footer"]').exists()).toBe(true));
    expect(footer(w)).toBe('1 of 1 rows');

    await w.setProps({ filePath: 'missing.json' });
    await until(() => expect(w.find('[data-test="error"]').exists()).toBe(true));
    expect(w.text()).not.toContain('Add Row');
  });

  it.each([
    ['an object', { a: 1, b: [2], c: null }, 'Object with 3 keys', 'JSON is not an array. Showing tree view (read-only).'],
    ['a number', 42, 'Object with 0 keys', '42'],
  ])('shows %s as read-only text', async (_name, value, foot, shown) => {
    writeJson('tree.json', value);
    const w = await open('tree.json');
    expect(footer(w)).toBe(foot);
    expect(w.text()).toContain(shown);
    expect(w.get('pre').text()).toBe(JSON.stringify(value, null, 2));
    expect(button(w, 'Add Row')).toBeUndefined();
  });

  it('shows rows that are no objects without editable cells, and edits nothing while read-only', async () => {
    writeJson('mixed.json', [1, 'two', null, [3], { k: 'v' }]);
    const w = await open('mixed.json');
    expect(footer(w)).toBe('5 of 5 rows');
    expect(headers(w)).toEqual(['#', 'k', 'Actions']);
    expect(column(w, 1)).toEqual(['', '', '', '', 'v']);
    await w.findAll('tbody tr')[0]!.findAll('td')[1]!.trigger('dblclick');
    await flushPromises();
    expect(w.find('input.json-table-viewer__edit').exists()).toBe(false);
    w.unmount();

    const ro = await open('mixed.json', { readOnly: true });
    expect(headers(ro)).toEqual(['#', 'k']);
    await ro.findAll('tbody tr')[4]!.findAll('td')[1]!.trigger('dblclick');
    await flushPromises();
    expect(ro.find('input.json-table-viewer__edit').exists()).toBe(false);
    expect(button(ro, 'Add Row')).toBeUndefined();
    expect(ro.find('button[aria-label="Delete row"]').exists()).toBe(false);
  });
});
