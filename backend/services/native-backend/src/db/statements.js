// Runs SQL sent over HTTP: one statement at a time, values always bound, never spliced in, and
// never one that reaches other files or changes the connection's settings (sql-guard.js).
import { HttpError } from '../shared/paths.js';
import { assertAllowedStatement } from '../shared/sql-guard.js';

// JSON values become SQLite values: booleans are stored as 1/0, as the page's records do;
// objects and lists have no SQLite form and are refused rather than guessed at.
export function bindValues(params) {
  if (params === undefined || params === null) return [];
  if (!Array.isArray(params)) throw new HttpError(400, '"params" must be a list');
  return params.map((v, i) => {
    if (v === null || typeof v === 'string' || typeof v === 'number') return v;
    if (typeof v === 'boolean') return v ? 1 : 0;
    throw new HttpError(400, `Parameter ${i + 1} must be text, a number, a boolean or null`);
  });
}

export function statementText(sql) {
  if (typeof sql !== 'string' || sql.trim() === '') throw new HttpError(400, 'Missing or invalid "sql"');
  return sql;
}

// The page sends the same few statements over and over: keep the prepared ones of each
// database, the least recently used dropped first.
const CACHE_SIZE = 256;
const caches = new WeakMap();

function cached(db, sql) {
  let cache = caches.get(db);
  if (!cache) caches.set(db, (cache = new Map()));
  let stmt = cache.get(sql);
  if (stmt) {
    cache.delete(sql);
  } else {
    stmt = db.prepare(sql);
    if (cache.size >= CACHE_SIZE) cache.delete(cache.keys().next().value);
  }
  cache.set(sql, stmt);
  return stmt;
}

// Prepares exactly one statement (better-sqlite3 refuses text holding more than one).
// Statements on a database opened for one request only are not cached.
export function prepare(db, sql, { cache = false } = {}) {
  const text = statementText(sql);
  assertAllowedStatement(text);
  try {
    return cache ? cached(db, text) : db.prepare(text);
  } catch (err) {
    if (err instanceof RangeError || err instanceof TypeError) throw new HttpError(400, err.message);
    throw err;
  }
}

export function queryRows(db, sql, params) {
  const stmt = prepare(db, sql, { cache: true });
  if (!stmt.reader) throw new HttpError(400, 'Statement returns no rows; use execute');
  return stmt.all(bindValues(params));
}

export function executeStatement(db, sql, params) {
  const stmt = prepare(db, sql, { cache: true });
  const values = bindValues(params);
  if (stmt.reader) {
    // A statement with RETURNING changes rows too; total_changes() tells how many.
    const total = cached(db, 'SELECT total_changes() AS n');
    const before = total.get().n;
    const rows = stmt.all(values);
    return { changes: total.get().n - before, lastInsertRowid: 0, rows };
  }
  const info = stmt.run(values);
  return { changes: info.changes, lastInsertRowid: Number(info.lastInsertRowid) };
}

// All statements or none: the first failure rolls everything back.
export function runTransaction(db, statements) {
  if (!Array.isArray(statements)) throw new HttpError(400, '"statements" must be a list');
  const checked = statements.map((s, i) => {
    if (!s || typeof s !== 'object') throw new HttpError(400, `Statement ${i + 1} must be an object`);
    return { sql: statementText(s.sql), params: bindValues(s.params) };
  });
  let changes = 0;
  db.transaction(() => {
    checked.forEach((s, i) => {
      try {
        changes += executeStatement(db, s.sql, s.params).changes;
      } catch (err) {
        err.message = `Statement ${i + 1}: ${err.message}`;
        throw err;
      }
    });
  })();
  return { changes };
}
