import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import { startService } from './helpers/server.js';
import { makeProject, makeSqliteFile } from './helpers/fixtures.js';

const ODD = 'odd"name';

test('SQLite viewer endpoints on a fixture database', async (t) => {
  const svc = await startService({ env: { QUORVEL_SQLITE_MAX_ROWS: '200', QUORVEL_SQLITE_SELECT_TIMEOUT_MS: '3000' } });
  t.after(() => svc.close());
  const root = makeProject(svc.home, 'sq', { 'notes.txt': 'not a database' });
  const file = makeSqliteFile(path.join(root, 'app.db'));
  const base = '/files/sq/sqlite';
  const q = (s) => new URLSearchParams({ path: 'app.db', ...s }).toString();
  const select = (sql) => svc.request('POST', `${base}/select?${q({})}`, { sql });

  await t.test('tables, schema and quoted identifiers', async () => {
    const tables = await svc.request('GET', `${base}/tables?${q({})}`);
    assert.deepEqual(tables.json.tables, [ODD, 'notes', 'people'].sort());
    const schema = await svc.request('GET', `${base}/schema?${q({ table: 'people' })}`);
    assert.deepEqual(schema.json.columns, [
      { name: 'id', type: 'INTEGER', pk: true, nullable: true, defaultValue: null },
      { name: 'name', type: 'TEXT', pk: false, nullable: false, defaultValue: null },
      { name: 'age', type: 'INTEGER', pk: false, nullable: true, defaultValue: '30' },
    ]);
    const odd = await svc.request('GET', `${base}/query?${q({ table: ODD })}`);
    assert.deepEqual(odd.json.rows, [{ v: 'q' }]);
  });

  await t.test('pages of 100, total, and a bound search', async () => {
    const pages = [
      [0, 100, 1],
      [100, 100, 101],
      [200, 50, 201],
    ];
    for (const [offset, count, firstId] of pages) {
      const r = await svc.request('GET', `${base}/query?${q({ table: 'people', limit: 100, offset })}`);
      assert.equal(r.json.total, 250);
      assert.equal(r.json.rows.length, count);
      assert.equal(r.json.rows[0].id, firstId);
      assert.deepEqual(r.json.columns, ['id', 'name', 'age']);
    }
    const searches = [
      ['people', 'alice', 1],
      ['notes', '%', 1], // LIKE wildcards in the text are literal
      ['notes', '_', 1],
      ['notes', "' OR 1=1 --", 0],
    ];
    for (const [table, search, total] of searches) {
      const r = await svc.request('GET', `${base}/query?${q({ table, search, limit: 100, offset: 0 })}`);
      assert.equal(r.status, 200, r.text);
      assert.equal(r.json.total, total, `${table} ${search}`);
    }
  });

  await t.test('execute saves and deletes rows with bound values', async () => {
    const exec = (sql, params) => svc.request('POST', `${base}/execute?${q({})}`, { sql, params });
    const upd = await exec('UPDATE "people" SET "name" = ?, "age" = ? WHERE "id" = ?', ['Zed', 12.5, 3]);
    assert.equal(upd.status, 200, upd.text);
    assert.equal(upd.json.changes, 1);
    const ins = await exec('INSERT INTO "people" ("name", "age") VALUES (?, ?)', ['New', null]);
    assert.equal(ins.json.lastInsertRowid, 251);
    // The viewer limits its deletes to one row.
    const del = await exec('DELETE FROM "people" WHERE "id" = ? LIMIT 1', [251]);
    assert.equal(del.status, 200, del.text);
    assert.equal(del.json.changes, 1);
    assert.equal((await exec('UPDATE "nope" SET a = ?', [1])).status, 400);
    const db = new Database(file, { readonly: true });
    assert.deepEqual(db.prepare('SELECT name, age FROM people WHERE id = 3').get(), { name: 'Zed', age: 12.5 });
    db.close();
  });

  await t.test('select runs one read-only query, capped and stoppable', async () => {
    const ok = await select('SELECT id, name FROM people WHERE id <= 2');
    assert.deepEqual(ok.json.columns, ['id', 'name']);
    assert.deepEqual(ok.json.rows, [
      { id: 1, name: 'person1' },
      { id: 2, name: 'person2' },
    ]);
    const capped = await select('SELECT * FROM people');
    assert.equal(capped.json.rows.length, 200);
    assert.equal(capped.json.truncated, true);

    const refused = [
      ['DELETE FROM people', 400],
      ['UPDATE people SET name = 1', 400],
      ["ATTACH DATABASE 'x.db' AS x", 400],
      ['SELECT 1; DELETE FROM people', 400],
      ['BEGIN', 400],
      ['SELECT * FROM missing_table', 400],
      ['WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c', 408],
    ];
    for (const [sql, status] of refused) {
      const r = await select(sql);
      assert.equal(r.status, status, `${sql}: ${r.text}`);
      assert.equal(typeof r.json.error, 'string');
    }
    // Statements that SQLite counts as read-only but that are no query get the select rule's own text.
    for (const sql of ['BEGIN', "ATTACH DATABASE 'x.db' AS x", "/* c */ ATTACH DATABASE 'x.db' AS x"]) {
      const r = await select(sql);
      assert.equal(r.status, 400, `${sql}: ${r.text}`);
      assert.equal(r.json.error, 'Only a single read-only query (SELECT) is allowed', sql);
    }
    assert.equal((await svc.request('GET', `${base}/query?${q({ table: 'people' })}`)).json.total, 250);
    assert.ok(!fs.existsSync(path.join(root, 'x.db')));
  });

  await t.test('a missing or foreign database file is refused and never created', async () => {
    const cases = [
      [`${base}/tables?path=missing.db`, 404],
      [`${base}/tables?path=notes.txt`, 400],
      [`${base}/query?${q({ table: 'nope' })}`, 404],
      [`${base}/query?${q({ table: 'people"; DROP TABLE people; --' })}`, 404],
      [`${base}/schema?${q({})}`, 400],
      [`${base}/query?${q({ table: 'people', limit: -1 })}`, 400],
    ];
    for (const [url, status] of cases) {
      const r = await svc.request('GET', url);
      assert.equal(r.status, status, `${url}: ${r.text}`);
    }
    const r = await svc.request('POST', `${base}/execute?path=missing.db`, { sql: 'CREATE TABLE t (a)', params: [] });
    assert.equal(r.status, 404);
    assert.ok(!fs.existsSync(path.join(root, 'missing.db')));
    const attach = await svc.request('POST', `${base}/execute?${q({})}`, {
      sql: "-- c\nATTACH DATABASE '/tmp/q.db' AS q",
      params: [],
    });
    assert.equal(attach.status, 400);
    // The block-comment form of the same statements, which would write files beside the project's.
    const made = [path.join(root, 'attached.db'), path.join(root, 'copy.db')];
    for (const sql of [
      `/* c */ ATTACH DATABASE '${made[0]}' AS q`,
      `attach database '${made[0]}' as q`,
      `/* c */ VACUUM INTO '${made[1]}'`,
      `/* a */ /* b */\nvacuum main into '${made[1]}'`,
    ]) {
      const r = await svc.request('POST', `${base}/execute?${q({})}`, { sql, params: [] });
      assert.equal(r.status, 400, `${sql}: ${r.text}`);
      assert.equal(typeof r.json.error, 'string');
    }
    for (const file of made) assert.ok(!fs.existsSync(file), file);
  });
});
