// Runs one read-only query of the SQLite viewer in a process of its own, so that a query
// that runs too long can be stopped by killing it (SQLite's inner loop never yields to a
// thread that could be told to stop).
import Database from 'better-sqlite3';

function answer({ file, sql, maxRows }) {
  let db;
  try {
    db = new Database(file, { readonly: true, fileMustExist: true });
  } catch (err) {
    return { status: 400, error: `Cannot open database: ${err.message}` };
  }
  try {
    const stmt = db.prepare(sql);
    // ATTACH and BEGIN count as read-only too, but return no rows: a reader that is
    // read-only is a query and nothing else.
    if (!stmt.reader || !stmt.readonly) {
      return { status: 400, error: 'Only a single read-only query (SELECT) is allowed' };
    }
    const columns = stmt.columns().map((c) => c.name);
    const rows = [];
    let truncated = false;
    for (const row of stmt.iterate()) {
      if (rows.length === maxRows) {
        truncated = true;
        break;
      }
      // Blobs travel in the same form as the viewer's page reads give them.
      for (const key of Object.keys(row)) if (Buffer.isBuffer(row[key])) row[key] = row[key].toJSON();
      rows.push(row);
    }
    return { columns, rows, truncated };
  } catch (err) {
    return { status: 400, error: err.message };
  } finally {
    db.close();
  }
}

// The service went away: nothing is left to answer.
process.once('disconnect', () => process.exit(0));
process.once('message', (job) => {
  process.send(answer(job), () => process.exit(0));
});
// Loaded and listening: the query's time limit starts when it is handed over, not before.
process.send({ ready: true });
