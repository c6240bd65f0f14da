// The table embeds against the real workspace service on a free port. The embeds always call the
// local service's fixed address; the test's fetch records each request and sends it to the port.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Quasar } from 'quasar';
import type { Component, DefineComponent } from 'vue';
import { serviceAvailable, startWorkspaceService, type RunningService } from '../../tests/unit/services/workspaceService';
import { LOCAL_SERVICE_URL } from '../../services/config';
import JsonTableEmbed from './JsonTableEmbed.vue';
import SqlTableEmbed from './SqlTableEmbed.vue';

const PROJECT = 'embed-env';
const USERS = [
  { name: 'Alice', email: 'alice@example.org', age: 31, tags: ['a', 'b'] },
  { name: 'Bob', email: null, age: 42 },
  { name: 'Carol', email: 'carol@example.org', extra: { x: 1 } },
];

let service: RunningService;
let projectDir: string;
const requests: { url: string; method: string; headers: Headers; body: string | null }[] = [];

async function until(check: () => boolean): Promise<void> {
  for (let i = 0; i < 300; i++) {
    await flushPromises();
    if (check()) return;
    await new Promise((done) => setTimeout(done, 10));
  }
  throw new Error('the embed did not settle');
}

function writeFile(relative: string, content: string): void {
  const file = path.join(projectDir, relative);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, content);
}

async function execute(database: string, sql: string): Promise<void> {
  const url = `http://localhost:${service.port}/files/${PROJECT}/sqlite/execute?path=${encodeURIComponent(database)}`;
  const answer = await realFetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ sql, params: [] }),
  });
  if (!answer.ok) throw new Error(`${sql}: ${await answer.text()}`);
}

const realFetch = globalThis.fetch.bind(globalThis);

// An embed has settled when it shows its table, its empty text or its error.
const settled = (wrapper: VueWrapper) => () =>
  !wrapper.find('.q-spinner').exists() && wrapper.find('table, .embed-box__empty, .embed-box__error').exists();

const mounted: VueWrapper[] = [];
async function mountEmbed(component: Component, props: Record<string, unknown>): Promise<VueWrapper> {
  const wrapper: VueWrapper = mount(component as DefineComponent<Record<string, unknown>>, {
    props,
    global: { plugins: [Quasar] },
    attachTo: document.body,
  });
  mounted.push(wrapper);
  await until(settled(wrapper));
  return wrapper;
}

const cellsOf = (wrapper: VueWrapper) => wrapper.findAll('tbody tr').map((row) => row.findAll('td').map((cell) => cell.text()));
const headersOf = (wrapper: VueWrapper) => wrapper.findAll('thead th').map((cell) => cell.text());

describe.skipIf(!serviceAvailable())('table embeds against the workspace service', { timeout: 240_000 }, () => {
  beforeAll(async () => {
    service = await startWorkspaceService(location.origin);
    projectDir = path.join(service.home, 'Quorvel', PROJECT);
    writeFile('data/users.json', JSON.stringify(USERS));
    writeFile('data/object.json', '{"name": "not a list"}');
    writeFile('data/empty.json', '[]');
    writeFile('data/broken.json', '[1, 2');
    writeFile('db/app.sqlite', '');
    await execute('db/app.sqlite', 'CREATE TABLE users (id INTEGER PRIMARY KEY, user_name TEXT, email TEXT)');
    await execute('db/app.sqlite', "INSERT INTO users (user_name, email) VALUES ('alice', 'a@x.org'), ('bob', NULL)");
    fs.mkdirSync(path.join(service.home, 'Quorvel', 'other-env'), { recursive: true });
    fs.writeFileSync(path.join(service.home, 'Quorvel', 'other-env', 'secret.json'), '[{"secret": 1}]');
    vi.stubGlobal('fetch', async (input: RequestInfo | URL, init: RequestInit = {}) => {
      const url = String(input);
      requests.push({
        url,
        method: init.method ?? 'GET',
        headers: new Headers(init.headers),
        body: (init.body as string | undefined) ?? null,
      });
      return realFetch(url.replace(LOCAL_SERVICE_URL, `http://localhost:${service.port}`), init);
    });
  }, 60_000);

  afterEach(() => {
    for (const wrapper of mounted.splice(0)) wrapper.unmount();
    requests.length = 0;
  });

  afterAll(async () => {
    vi.unstubAllGlobals();
    await service?.stop();
  });

  describe('JsonTableEmbed', () => {
    it('shows the rows of the file, asking the local service without a token', async () => {
      const wrapper = await mountEmbed(JsonTableEmbed, { projectId: PROJECT, path: 'data/users.json' });
      expect(requests.map((r) => `${r.method} ${r.url}`)).toEqual([
        `GET ${LOCAL_SERVICE_URL}/files/${PROJECT}/json?path=data%2Fusers.json`,
      ]);
      expect(requests[0].headers.has('authorization')).toBe(false);
      expect(wrapper.get('.json-table-embed .embed-box__path').text()).toBe('data/users.json');
      expect(headersOf(wrapper)).toEqual(['name', 'email', 'age', 'tags', 'extra']);
      expect(cellsOf(wrapper)).toEqual([
        ['Alice', 'alice@example.org', '31', '["a","b"]', ''],
        ['Bob', 'null', '42', '', ''],
        ['Carol', 'carol@example.org', '', '', '{"x":1}'],
      ]);
      expect(wrapper.find('input[placeholder="Filter..."]').exists()).toBe(false);
    });

    it('shows the named columns found in the rows, in the given order', async () => {
      const wrapper = await mountEmbed(JsonTableEmbed, {
        projectId: PROJECT,
        path: 'data/users.json',
        columns: 'email, missing, name',
      });
      expect(headersOf(wrapper)).toEqual(['email', 'name']);
      const none = await mountEmbed(JsonTableEmbed, { projectId: PROJECT, path: 'data/users.json', columns: 'missing' });
      expect(headersOf(none)).toEqual([]);
    });

    it('filters the rows by the text of their shown columns', async () => {
      const wrapper = await mountEmbed(JsonTableEmbed, {
        projectId: PROJECT,
        path: 'data/users.json',
        columns: 'name, email',
        search: true,
      });
      const filter = wrapper.get('input[placeholder="Filter..."]');
      await filter.setValue('ALI');
      expect(cellsOf(wrapper)).toEqual([['Alice', 'alice@example.org']]);
      await filter.setValue('example.org');
      expect(cellsOf(wrapper).map((row) => row[0])).toEqual(['Alice', 'Carol']);
      await filter.setValue('42');
      expect(cellsOf(wrapper)).toEqual([]);
      expect(wrapper.text()).toContain('No matching rows');
    });

    it.each<[string, string, string]>([
      ['an object', 'data/object.json', 'JSON is not an array'],
      ['a missing file', 'data/none.json', ''],
      ['invalid JSON', 'data/broken.json', 'Invalid JSON in data/broken.json'],
      ['a path outside the working copy', '../other-env/secret.json', ''],
    ])('shows the error for %s, and asks again only on "Refresh"', async (_name, file, text) => {
      const wrapper = await mountEmbed(JsonTableEmbed, { projectId: PROJECT, path: file });
      const error = wrapper.get('.embed-box__error-text').text();
      expect(error).not.toBe('');
      if (text) expect(error).toContain(text);
      expect(wrapper.find('table').exists()).toBe(false);
      await new Promise((done) => setTimeout(done, 50));
      expect(requests).toHaveLength(1);
      await wrapper.get('[aria-label="Refresh"]').trigger('click');
      await until(() => requests.length === 2 && wrapper.find('.embed-box__error-text').exists());
      expect(requests).toHaveLength(2);
    });

    it('shows the service text for an empty project id', async () => {
      const wrapper = await mountEmbed(JsonTableEmbed, { projectId: '', path: 'data/users.json' });
      expect(requests[0].url).toBe(`${LOCAL_SERVICE_URL}/files//json?path=data%2Fusers.json`);
      expect(wrapper.get('.embed-box__error-text').text()).not.toBe('');
    });

    it('shows " No data " for an empty list', async () => {
      const wrapper = await mountEmbed(JsonTableEmbed, { projectId: PROJECT, path: 'data/empty.json' });
      expect(wrapper.get('.embed-box__empty').element.textContent).toBe(' No data ');
    });

    it('loads again when its path changes, keeping the old table while "Refresh" reloads', async () => {
      const wrapper = await mountEmbed(JsonTableEmbed, { projectId: PROJECT, path: 'data/users.json', columns: 'name' });
      writeFile('data/users.json', JSON.stringify([...USERS, { name: 'Dan' }]));
      await wrapper.get('[aria-label="Refresh"]').trigger('click');
      expect(wrapper.find('.q-spinner').exists()).toBe(false);
      expect(cellsOf(wrapper)).toHaveLength(3);
      await until(() => cellsOf(wrapper).length === 4);
      expect(cellsOf(wrapper).at(-1)).toEqual(['Dan']);
      await wrapper.setProps({ path: 'data/empty.json' });
      await until(() => wrapper.find('.embed-box__empty').exists());
      expect(requests.map((r) => r.url.split('path=')[1])).toEqual([
        'data%2Fusers.json',
        'data%2Fusers.json',
        'data%2Fempty.json',
      ]);
      writeFile('data/users.json', JSON.stringify(USERS));
    });
  });

  describe('SqlTableEmbed', () => {
    it('shows the result of the query, with its column names as labels', async () => {
      const wrapper = await mountEmbed(SqlTableEmbed, {
        projectId: PROJECT,
        path: 'db/app.sqlite',
        query: 'SELECT * FROM users ORDER BY id',
      });
      expect(requests).toHaveLength(1);
      expect(requests[0]).toMatchObject({
        method: 'POST',
        url: `${LOCAL_SERVICE_URL}/files/${PROJECT}/sqlite/select?path=db%2Fapp.sqlite`,
      });
      expect(JSON.parse(requests[0].body!)).toEqual({ sql: 'SELECT * FROM users ORDER BY id' });
      expect(requests[0].headers.get('content-type')).toBe('application/json');
      expect(requests[0].headers.has('authorization')).toBe(false);
      expect(wrapper.get('.sql-table-embed__query').text()).toBe('SELECT * FROM users ORDER BY id');
      expect(headersOf(wrapper)).toEqual(['Id', 'User Name', 'Email']);
      expect(cellsOf(wrapper)).toEqual([
        ['1', 'alice', 'a@x.org'],
        ['2', 'bob', 'NULL'],
      ]);
    });

    it.each<[string, string, string[]]>([
      ['as many labels as columns rename them', 'Name, Mail', ['Name', 'Mail']],
      ['another number of labels is ignored', 'Name, Mail, Extra', ['User Name', 'Email']],
    ])('%s', async (_name, columns, headers) => {
      const wrapper = await mountEmbed(SqlTableEmbed, {
        projectId: PROJECT,
        path: 'db/app.sqlite',
        query: 'select user_name, email from users',
        columns,
      });
      expect(headersOf(wrapper)).toEqual(headers);
      expect(cellsOf(wrapper)[0]).toEqual(['alice', 'a@x.org']);
    });

    it.each<[string, string]>([
      ['a statement that is no SELECT', 'DELETE FROM users'],
      ['a WITH query', 'WITH x AS (SELECT 1) SELECT * FROM x'],
    ])('refuses %s without sending anything', async (_name, query) => {
      const wrapper = await mountEmbed(SqlTableEmbed, { projectId: PROJECT, path: 'db/app.sqlite', query });
      expect(wrapper.get('.embed-box__error-text').text()).toBe('Only SELECT queries are allowed in embedded SQL tables');
      expect(requests).toEqual([]);
      await wrapper.get('[aria-label="Refresh"]').trigger('click');
      await flushPromises();
      expect(requests).toEqual([]);
    });

    it.each<[string, string, string]>([
      ['a query the database refuses', 'db/app.sqlite', 'SELECT * FROM nowhere'],
      ['several statements', 'db/app.sqlite', 'SELECT 1; DELETE FROM users'],
      ['a missing file', 'db/none.sqlite', 'SELECT 1'],
    ])('shows the service text for %s, and asks again only on "Refresh"', async (_name, database, query) => {
      const wrapper = await mountEmbed(SqlTableEmbed, { projectId: PROJECT, path: database, query });
      expect(wrapper.get('.embed-box__error-text').text()).not.toBe('');
      expect(wrapper.get('.embed-box__error-text').text()).not.toBe('Failed to execute query');
      expect(wrapper.find('table').exists()).toBe(false);
      await new Promise((done) => setTimeout(done, 50));
      expect(requests).toHaveLength(1);
      await wrapper.get('[aria-label="Refresh"]').trigger('click');
      await until(() => requests.length === 2 && wrapper.find('.embed-box__error-text').exists());
      expect(requests).toHaveLength(2);
    });

    it('leaves the data alone: a write inside a SELECT is refused by the service', async () => {
      const wrapper = await mountEmbed(SqlTableEmbed, {
        projectId: PROJECT,
        path: 'db/app.sqlite',
        query: "SELECT 1; INSERT INTO users (user_name) VALUES ('mallory')",
      });
      expect(wrapper.find('.embed-box__error-text').exists()).toBe(true);
      const check = await mountEmbed(SqlTableEmbed, {
        projectId: PROJECT,
        path: 'db/app.sqlite',
        query: 'SELECT count(*) AS n FROM users',
      });
      expect(cellsOf(check)).toEqual([['2']]);
    });

    it('shows " No results " for a query without rows, and runs again when the query changes', async () => {
      const wrapper = await mountEmbed(SqlTableEmbed, {
        projectId: PROJECT,
        path: 'db/app.sqlite',
        query: 'SELECT * FROM users WHERE id > 99',
      });
      expect(wrapper.get('.embed-box__empty').element.textContent).toBe(' No results ');
      await wrapper.setProps({ query: 'SELECT user_name FROM users WHERE id = 2' });
      await until(() => wrapper.find('table').exists());
      expect(cellsOf(wrapper)).toEqual([['bob']]);
      expect(requests).toHaveLength(2);
    });
  });
});
