// POST /db/query, /db/execute, /db/transaction: the page's own database, SQL with bound values.
import { bodyObject } from '../shared/json-body.js';
import { queryRows, executeStatement, runTransaction } from '../db/statements.js';

export function register(app, { db }) {
  app.post('/db/query', async (req) => {
    const { sql, params } = bodyObject(req);
    return { rows: queryRows(db, sql, params) };
  });

  app.post('/db/execute', async (req) => {
    const { sql, params } = bodyObject(req);
    const { changes, lastInsertRowid } = executeStatement(db, sql, params);
    return { success: true, changes, lastInsertRowid };
  });

  app.post('/db/transaction', async (req) => {
    const { statements } = bodyObject(req);
    const { changes } = runTransaction(db, statements);
    return { success: true, changes };
  });
}
