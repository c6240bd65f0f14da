// Opens the service database: mode 0600 inside a 0700 folder, WAL journal.
import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';

export function databasePath(config) {
  return config.dbPath || path.join(config.dataDir, 'quorvel.db');
}

export function openDatabase(config) {
  const file = databasePath(config);
  const dir = path.dirname(file);
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  fs.chmodSync(dir, 0o700);
  const fd = fs.openSync(file, 'a', 0o600);
  fs.closeSync(fd);
  fs.chmodSync(file, 0o600);
  const db = new Database(file);
  db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  return db;
}
