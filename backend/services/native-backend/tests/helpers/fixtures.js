// Small fixtures made by the tests themselves: a project tree and an SQLite file.
import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';

// Writes files (text) and folders (trailing "/") below root; returns root.
export function makeTree(root, spec) {
  for (const [rel, content] of Object.entries(spec)) {
    const abs = path.join(root, rel);
    if (rel.endsWith('/')) {
      fs.mkdirSync(abs, { recursive: true });
    } else {
      fs.mkdirSync(path.dirname(abs), { recursive: true });
      fs.writeFileSync(abs, content);
    }
  }
  return root;
}

// A project folder $HOME/Quorvel/<id> with the given tree.
export function makeProject(home, id, spec = {}) {
  return makeTree(path.join(home, 'Quorvel', id), spec);
}

// people(id INTEGER PRIMARY KEY, name, age) with `count` rows, a keyless table, and a
// table whose name holds a double quote.
export function makeSqliteFile(file, { count = 250 } = {}) {
  const db = new Database(file);
  db.exec(`
    CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT NOT NULL, age INTEGER DEFAULT 30);
    CREATE TABLE notes (body TEXT, tag TEXT);
    CREATE TABLE "odd""name" (v TEXT);
    INSERT INTO notes VALUES ('100% sure', 'a'), ('under_score', 'b'), ('plain', NULL);
    INSERT INTO "odd""name" VALUES ('q');
  `);
  const ins = db.prepare('INSERT INTO people (name, age) VALUES (?, ?)');
  db.transaction(() => {
    for (let i = 1; i <= count; i++) ins.run(i === 7 ? 'Alice' : `person${i}`, 20 + (i % 50));
  })();
  db.close();
  return file;
}
