// Opens the service database: mode 0600 inside a 0700 folder, WAL journal, tables created.
import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import { createTables } from './schema.js';

export function databasePath(config) {
  return config.dbPath ? path.resolve(config.dbPath) : path.join(config.dataDir, 'quorvel.db');
}

// The folder is made 0700 when the service creates it or when it is the service's own data
// folder. A folder named by QUORVEL_DB_PATH that already exists is not ours to change (it
// may be a shared one); a warning says so when others can enter it.
function prepareFolder(dir, owned) {
  const existed = fs.existsSync(dir);
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  if (!existed || owned) {
    fs.chmodSync(dir, 0o700);
  } else if ((fs.statSync(dir).mode & 0o077) !== 0) {
    console.error(`Warning: database folder ${dir} is accessible to other users`);
  }
}

export function openDatabase(config) {
  const file = databasePath(config);
  const dir = path.dirname(file);
  prepareFolder(dir, !config.dbPath);
  const fd = fs.openSync(file, 'a', 0o600);
  fs.closeSync(fd);
  fs.chmodSync(file, 0o600);
  const db = new Database(file);
  db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  db.pragma('busy_timeout = 5000');
  createTables(db);
  return db;
}
