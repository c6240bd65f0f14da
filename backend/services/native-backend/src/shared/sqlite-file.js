// SQLite databases that live among a project's files, as the SQLite viewer sees them.
// A file that does not exist is never created; reads use a read-only connection.
import Database from 'better-sqlite3';
import { HttpError } from './paths.js';

export function quoteIdentifier(name) {
  return `"${String(name).replace(/"/g, '""')}"`;
}

export function openSqliteFile(abs, { readonly = true } = {}) {
  try {
    return new Database(abs, { readonly, fileMustExist: true });
  } catch (err) {
    throw new HttpError(400, `Cannot open database: ${err.message}`);
  }
}

// Runs fn with an open database and always closes it.
export function withSqliteFile(abs, options, fn) {
  const db = openSqliteFile(abs, options);
  try {
    return fn(db);
  } finally {
    db.close();
  }
}

export function listTables(db) {
  return db
    .prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
    .pluck()
    .all();
}

// The table as the database names it; anything else is refused before it reaches SQL text.
export function knownTable(db, table) {
  if (typeof table !== 'string' || table === '') throw new HttpError(400, 'Missing "table"');
  if (!listTables(db).includes(table)) throw new HttpError(404, `Table not found: ${table}`);
  return table;
}

export function tableColumns(db, table) {
  return db.prepare(`PRAGMA table_info(${quoteIdentifier(table)})`).all();
}

function likePattern(text) {
  return `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
}

// One page of a table; `search` matches any column's text, always as a bound value.
export function queryPage(db, table, { limit, offset, search }) {
  const columns = tableColumns(db, table).map((c) => c.name);
  const from = `FROM ${quoteIdentifier(table)}`;
  let where = '';
  let params = [];
  if (search && columns.length) {
    where = ' WHERE ' + columns.map((c) => `CAST(${quoteIdentifier(c)} AS TEXT) LIKE ? ESCAPE '\\'`).join(' OR ');
    params = columns.map(() => likePattern(search));
  }
  const total = db.prepare(`SELECT COUNT(*) ${from}${where}`).pluck().get(params);
  const rows = db.prepare(`SELECT * ${from}${where} LIMIT ? OFFSET ?`).all([...params, limit, offset]);
  return { columns, rows, total };
}

export function tableSchema(db, table) {
  return tableColumns(db, table).map((c) => ({
    name: c.name,
    type: c.type,
    pk: c.pk > 0,
    nullable: c.notnull === 0,
    defaultValue: c.dflt_value ?? null,
  }));
}
