import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startService } from './helpers/server.js';

// The columns the page writes, in the page's order.
const TABLES = {
  git_credentials: [
    'id',
    'provider',
    'provider_user_id',
    'provider_username',
    'provider_display_name',
    'provider_email',
    'provider_avatar_url',
    'provider_account_type',
    'access_token',
    'refresh_token',
    'token_expires_at',
    'scopes',
    'gitea_instance_url',
    'created_at',
    'updated_at',
    'last_used_at',
  ],
  plugins: [
    'id',
    'name',
    'display_name',
    'description',
    'version',
    'source',
    'source_url',
    'source_ref',
    'local_path',
    'container_id',
    'enabled',
    'sandboxed',
    'author',
    'homepage',
    'license',
    'keywords',
    'permissions',
    'settings',
    'installed_at',
    'updated_at',
    'last_enabled_at',
  ],
  settings: ['key', 'value', 'updated_at'],
  gh_projects: [
    'id',
    'node_id',
    'number',
    'title',
    'description',
    'org_login',
    'owner_type',
    'public',
    'state',
    'is_template',
    'created_at',
    'updated_at',
    'closed_at',
    'synced_at',
  ],
  gh_repositories: [
    'id',
    'node_id',
    'name',
    'full_name',
    'owner_login',
    'owner_avatar_url',
    'owner_type',
    'private',
    'fork',
    'description',
    'clone_url',
    'ssh_url',
    'html_url',
    'default_branch',
    'language',
    'stargazers_count',
    'forks_count',
    'open_issues_count',
    'archived',
    'disabled',
    'pushed_at',
    'created_at',
    'updated_at',
    'synced_at',
    'is_shared',
  ],
  environments: [
    'id',
    'workspace_id',
    'name',
    'description',
    'container_id',
    'container_status',
    'git_url',
    'git_branch',
    'repo_full_name',
    'owner_login',
    'owner_avatar_url',
    'settings',
    'error',
    'created_at',
    'updated_at',
    'last_accessed_at',
  ],
  local_repositories: [
    'id',
    'name',
    'path',
    'is_git_repo',
    'default_branch',
    'remote_url',
    'container_id',
    'added_at',
    'last_accessed_at',
  ],
};

// A value of the kind the page stores in that column: 0/1 flags, counts, ISO times, JSON text.
function sampleValue(column, i) {
  if (/^(enabled|sandboxed|public|is_template|private|fork|archived|disabled|is_shared|is_git_repo)$/.test(column)) return i % 2;
  if (/_count$|^number$/.test(column)) return 40 + i;
  if (/_at$/.test(column)) return new Date(Date.UTC(2026, 0, 1, 0, 0, i)).toISOString();
  if (/^(scopes|keywords)$/.test(column)) return JSON.stringify(['repo', 'user']);
  if (/^(settings|permissions|value)$/.test(column)) return JSON.stringify({ a: 1, s: 'x"y' });
  if (column === 'description') return null;
  return `${column}-value-${i}`;
}

const H = { 'X-User-Id': 'default' };

test('database: tables, round trips, replace, execute, atomic transaction, file mode', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const query = async (sql, params = []) => {
    const r = await svc.request('POST', '/db/query', { sql, params }, H);
    assert.equal(r.status, 200, r.text);
    return r.json.rows;
  };

  await t.test('every table exists with its columns in order and round-trips a full row', async () => {
    for (const [table, columns] of Object.entries(TABLES)) {
      const info = await query(`SELECT name FROM pragma_table_info('${table}')`);
      assert.deepEqual(
        info.map((c) => c.name),
        columns,
        table,
      );
      const row = Object.fromEntries(columns.map((c, i) => [c, sampleValue(c, i)]));
      const id = columns[0];
      // Numeric ids (as the code host gives them) come back as numbers.
      if (table.startsWith('gh_')) row[id] = 123456789;
      const sql = `INSERT OR REPLACE INTO ${table} (${columns.join(', ')}) VALUES (${columns.map(() => '?').join(', ')})`;
      const params = columns.map((c) => row[c]);
      const ins = await svc.request('POST', '/db/execute', { sql, params }, H);
      assert.equal(ins.status, 200, ins.text);
      assert.equal(ins.json.changes, 1);
      // Replacing the row with the same key keeps one row.
      await svc.request('POST', '/db/execute', { sql, params }, H);
      const back = await query(`SELECT * FROM ${table} WHERE ${id} = ?`, [row[id]]);
      assert.deepEqual(back, [row], table);
    }
  });

  await t.test('execute answers changes and lastInsertRowid; booleans bind as 1/0', async () => {
    const sql = 'INSERT INTO environments (id, name, container_status, settings) VALUES (?, ?, ?, ?)';
    const first = await svc.request('POST', '/db/execute', { sql, params: ['e1', 'one', 'creating', '{}'] }, H);
    assert.equal(first.json.changes, 1);
    assert.equal(typeof first.json.lastInsertRowid, 'number');
    // A plain INSERT of an existing id fails and changes nothing.
    const dup = await svc.request('POST', '/db/execute', { sql, params: ['e1', 'two', 'x', '{}'] }, H);
    assert.equal(dup.status, 409);
    assert.match(dup.json.error, /UNIQUE/);
    assert.deepEqual(await query('SELECT name FROM environments WHERE id = ?', ['e1']), [{ name: 'one' }]);
    // RETURNING makes a statement return rows; it still counts the rows it changed.
    const ret = await svc.request(
      'POST',
      '/db/execute',
      {
        sql: 'UPDATE environments SET name = ? WHERE id = ? RETURNING id',
        params: ['renamed', 'e1'],
      },
      H,
    );
    assert.equal(ret.json.changes, 1);
    const sel = await svc.request('POST', '/db/execute', { sql: 'SELECT * FROM environments', params: [] }, H);
    assert.equal(sel.json.changes, 0);
    await svc.request('POST', '/db/execute', { sql: 'UPDATE environments SET name = ? WHERE id = ?', params: ['one', 'e1'] }, H);
    const upd = await svc.request('POST', '/db/execute', { sql: 'UPDATE plugins SET enabled = ?', params: [true] }, H);
    assert.equal(upd.json.changes, 1);
    assert.deepEqual(await query('SELECT enabled FROM plugins'), [{ enabled: 1 }]);
    // Values are bound, never spliced: a quote-laden value is stored as it stands.
    const nasty = "x'); DROP TABLE settings; --";
    await svc.request(
      'POST',
      '/db/execute',
      {
        sql: 'INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, ?)',
        params: [nasty, 'null', null],
      },
      H,
    );
    assert.deepEqual(await query('SELECT value FROM settings WHERE key = ?', [nasty]), [{ value: 'null' }]);
  });

  await t.test('a transaction that fails half-way leaves nothing', async () => {
    const before = await query('SELECT COUNT(*) AS n FROM settings');
    const ins = (k) => ({ sql: 'INSERT INTO settings (key, value, updated_at) VALUES (?, ?, ?)', params: [k, '1', 'now'] });
    const cases = [
      { name: 'bad SQL third', statements: [ins('t1'), ins('t2'), { sql: 'INSRT INTO nope', params: [] }] },
      { name: 'constraint second', statements: [ins('t3'), ins('t3'), ins('t4')] },
      { name: 'bad params second', statements: [ins('t5'), { sql: 'SELECT ?', params: [{}] }] },
    ];
    for (const c of cases) {
      const r = await svc.request('POST', '/db/transaction', { statements: c.statements }, H);
      assert.ok(r.status >= 400 && r.status < 500, `${c.name}: ${r.status}`);
      assert.equal(typeof r.json.error, 'string', c.name);
    }
    assert.deepEqual(await query('SELECT COUNT(*) AS n FROM settings'), before);
    const ok = await svc.request('POST', '/db/transaction', { statements: [ins('t6'), ins('t7')] }, H);
    assert.equal(ok.status, 200, ok.text);
    assert.deepEqual(await query("SELECT key FROM settings WHERE key IN ('t6', 't7') ORDER BY key"), [
      { key: 't6' },
      { key: 't7' },
    ]);
  });

  await t.test('statements that reach other files or change settings are refused; reports still run', async () => {
    const elsewhere = (name) => path.join(svc.home, name);
    const ins = (k) => ({ sql: 'INSERT INTO settings (key, value, updated_at) VALUES (?, ?, ?)', params: [k, '1', 'now'] });
    const refused = [
      ['/db/query', `ATTACH DATABASE '${elsewhere('a.db')}' AS a`, 'other database files'],
      ['/db/execute', `attach '${elsewhere('b.db')}' as b`, 'other database files'],
      ['/db/execute', 'DETACH DATABASE main', 'other database files'],
      ['/db/execute', `VACUUM INTO '${elsewhere('copy.db')}'`, 'other database files'],
      ['/db/execute', `-- a copy\n/* with its tokens */ vacuum "main" into '${elsewhere('copy2.db')}'`, 'other database files'],
      ['/db/query', `EXPLAIN QUERY PLAN ATTACH '${elsewhere('c.db')}' AS c`, 'other database files'],
      ['/db/execute', `PRAGMA temp_store_directory = '${svc.home}'`, 'database settings'],
      ['/db/execute', 'PRAGMA journal_mode = DELETE', 'database settings'],
      ['/db/query', 'PRAGMA "foreign_keys" = OFF', 'database settings'],
      ['/db/query', 'EXPLAIN PRAGMA foreign_keys = OFF', 'database settings'],
      ['/db/execute', ';pragma main.user_version(7)', 'database settings'],
      ['/db/transaction', [ins('g1'), { sql: `VACUUM INTO '${elsewhere('copy3.db')}'`, params: [] }], 'other database files'],
    ];
    for (const [url, sql, error] of refused) {
      const body = url === '/db/transaction' ? { statements: sql } : { sql, params: [] };
      const r = await svc.request('POST', url, body, H);
      assert.equal(r.status, 400, `${JSON.stringify(sql)}: ${r.text}`);
      assert.ok(r.json.error.includes(error), `${JSON.stringify(sql)}: ${r.json.error}`);
    }
    for (const name of ['a.db', 'b.db', 'c.db', 'copy.db', 'copy2.db', 'copy3.db'])
      assert.ok(!fs.existsSync(elsewhere(name)), name);
    assert.deepEqual(await query("SELECT key FROM settings WHERE key = 'g1'"), []);
    // The connection kept its settings, which can still be read, like the reports on tables.
    assert.deepEqual(await query('PRAGMA foreign_keys'), [{ foreign_keys: 1 }]);
    assert.deepEqual(await query('PRAGMA journal_mode'), [{ journal_mode: 'wal' }]);
    assert.deepEqual(await query('PRAGMA user_version'), [{ user_version: 0 }]);
    assert.ok((await query('PRAGMA table_info(settings)')).some((c) => c.name === 'value'));
    // Those words inside a value or a name are just text.
    assert.deepEqual(await query('SELECT \'attach database x\' AS "vacuum into"'), [{ 'vacuum into': 'attach database x' }]);
  });

  await t.test('the database file is 0600 in a 0700 folder', () => {
    const file = path.join(svc.home, '.local', 'share', 'quorvel', 'quorvel.db');
    assert.equal(fs.statSync(file).mode & 0o777, 0o600);
    assert.equal(fs.statSync(path.dirname(file)).mode & 0o777, 0o700);
  });
});

test('QUORVEL_DB_PATH moves the database and the rows persist across restarts', async (t) => {
  const home = fs.mkdtempSync(path.join(process.env.TMPDIR || '/tmp', 'quorvel-dbpath-'));
  t.after(() => fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }));
  const file = path.join(home, 'elsewhere', 'state.sqlite');
  const env = { QUORVEL_DB_PATH: file };
  const first = await startService({ home, env });
  await first.request('POST', '/db/execute', {
    sql: 'INSERT INTO settings (key, value, updated_at) VALUES (?, ?, ?)',
    params: ['theme', '"dark"', 'now'],
  });
  await first.close();
  assert.equal(fs.statSync(file).mode & 0o777, 0o600);
  assert.equal(fs.statSync(path.dirname(file)).mode & 0o777, 0o700);
  const second = await startService({ home, env });
  t.after(() => second.close());
  const r = await second.request('POST', '/db/query', { sql: 'SELECT value FROM settings WHERE key = ?', params: ['theme'] });
  assert.deepEqual(r.json.rows, [{ value: '"dark"' }]);
});
