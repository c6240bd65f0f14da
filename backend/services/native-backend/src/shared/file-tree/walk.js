// The walk behind GET /files/{p}/tree: folder by folder, depth first in name order, each folder's own
// entries together, written as JSON text. Every entry is {name, path "./a/b", type "directory"|"file",
// parent "./a" or "."}.
import fs from 'node:fs';
import path from 'node:path';

// Folders whose contents are never listed: the entry itself is shown, its inside is not.
const OPAQUE_DIRS = new Set(['.git']);

const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

function entryType(dir, dirent) {
  if (dirent.isDirectory()) return 'directory';
  if (!dirent.isSymbolicLink()) return 'file';
  // A link is shown as what it points to, but never walked into: that could loop or leave
  // the root. Reading through it is confined like any other path.
  try {
    return fs.statSync(path.join(dir, dirent.name)).isDirectory() ? 'directory' : 'file';
  } catch {
    return 'file';
  }
}

// Walks the folder (absolute path, and its "./"-form: "." for the root) and everything below it in
// listing order, yielding each listed folder's own entries as JSON text: the members of the array,
// comma-separated, without brackets.
export function* walkTree(start, startDot, { showHidden = false } = {}) {
  const pending = [[start, startDot]]; // the next folder is last
  // Entry objects are reused from folder to folder: a large tree makes far less garbage, and
  // JSON.stringify of plain objects of one shape is the fastest way to write them.
  const reused = [];
  while (pending.length) {
    const [dir, dot] = pending.pop();
    let dirents;
    try {
      dirents = fs.readdirSync(dir, { withFileTypes: true });
    } catch {
      continue; // unreadable folders are left out, not fatal
    }
    dirents.sort(byName);
    const prefix = dot === '.' ? './' : `${dot}/`;
    const subfolders = [];
    let count = 0;
    for (const d of dirents) {
      if (!showHidden && d.name.startsWith('.')) continue;
      const entryPath = prefix + d.name;
      const entry = reused[count] ?? (reused[count] = { name: '', path: '', type: '', parent: '' });
      entry.name = d.name;
      entry.path = entryPath;
      entry.type = entryType(dir, d);
      entry.parent = dot;
      count++;
      if (d.isDirectory() && !OPAQUE_DIRS.has(d.name)) subfolders.push([path.join(dir, d.name), entryPath]);
    }
    for (let i = subfolders.length - 1; i >= 0; i--) pending.push(subfolders[i]);
    if (count > 0) yield JSON.stringify(count === reused.length ? reused : reused.slice(0, count)).slice(1, -1);
  }
}
