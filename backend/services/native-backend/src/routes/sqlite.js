// The SQLite viewer's calls: /files/{p}/sqlite/{tables,query,schema,execute,select}?path=<db file>.
import { bearerCheck } from '../shared/auth.js';
import { bodyObject } from '../shared/json-body.js';
import { HttpError, existingProjectRoot } from '../shared/paths.js';
import { existing } from '../shared/file-ops.js';
import { bindValues, prepare } from '../db/statements.js';
import { withSqliteFile, listTables, knownTable, queryPage, tableSchema } from '../shared/sqlite-file.js';
import { runSelect } from '../shared/sqlite-select.js';

const PAGE_LIMIT_DEFAULT = 100;

function intParam(value, name, fallback, { min, max }) {
  if (value === undefined || value === '') return fallback;
  const n = Number(value);
  if (!Number.isInteger(n) || n < min) throw new HttpError(400, `Invalid "${name}"`);
  return Math.min(n, max);
}

export function register(app, { config, tokens }) {
  app.addHook('onRequest', bearerCheck(tokens));
  // The database file: an existing regular file inside the project.
  const dbFile = (req) => existing(existingProjectRoot(config, req.params.p), req.query.path, { kind: 'file' }).abs;
  const readOnly = { readonly: true };

  app.get('/files/:p/sqlite/tables', async (req) => {
    return withSqliteFile(dbFile(req), readOnly, (db) => ({ tables: listTables(db) }));
  });

  app.get('/files/:p/sqlite/query', async (req) => {
    const file = dbFile(req);
    const limit = intParam(req.query.limit, 'limit', PAGE_LIMIT_DEFAULT, { min: 1, max: config.sqliteMaxRows });
    const offset = intParam(req.query.offset, 'offset', 0, { min: 0, max: Number.MAX_SAFE_INTEGER });
    const search = typeof req.query.search === 'string' ? req.query.search : '';
    return withSqliteFile(file, readOnly, (db) => {
      const table = knownTable(db, req.query.table);
      return { ...queryPage(db, table, { limit, offset, search }), limit, offset };
    });
  });

  app.get('/files/:p/sqlite/schema', async (req) => {
    return withSqliteFile(dbFile(req), readOnly, (db) => ({ columns: tableSchema(db, knownTable(db, req.query.table)) }));
  });

  // Row saves and deletes: one statement with bound values (see db/statements.js for what is refused).
  app.post('/files/:p/sqlite/execute', async (req) => {
    const file = dbFile(req);
    const { sql, params } = bodyObject(req);
    const values = bindValues(params);
    return withSqliteFile(file, { readonly: false }, (db) => {
      const info = prepare(db, sql).run(values);
      return { success: true, changes: info.changes, lastInsertRowid: Number(info.lastInsertRowid) };
    });
  });

  // The console and the SQL embeds: a single read-only query, capped and stoppable.
  app.post('/files/:p/sqlite/select', async (req) => {
    const file = dbFile(req);
    const { sql } = bodyObject(req);
    if (typeof sql !== 'string' || sql.trim() === '') throw new HttpError(400, 'Missing or invalid "sql"');
    return runSelect(file, sql, { maxRows: config.sqliteMaxRows, timeoutMs: config.sqliteSelectTimeoutMs });
  });
}
