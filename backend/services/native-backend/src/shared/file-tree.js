// The recursive flat listing behind GET /files/{p}/tree.
// Every entry is {name, path "./a/b", type "directory"|"file", parent "./a" or "."}.
import fs from 'node:fs';
import path from 'node:path';

// Folders whose contents are never listed: the entry itself is shown, its inside is not.
const OPAQUE_DIRS = new Set(['.git']);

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

// start is an absolute folder inside root; startDot is its "./"-form ("." for root).
export function listTree(start, startDot, { showHidden = false } = {}) {
  const entries = [];
  const pending = [[start, startDot]];
  while (pending.length) {
    const [dir, dot] = pending.pop();
    let dirents;
    try {
      dirents = fs.readdirSync(dir, { withFileTypes: true });
    } catch {
      continue; // unreadable folders are left out, not fatal
    }
    dirents.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const prefix = dot === '.' ? './' : `${dot}/`;
    const subdirs = [];
    for (const d of dirents) {
      if (!showHidden && d.name.startsWith('.')) continue;
      const type = entryType(dir, d);
      const entryPath = prefix + d.name;
      entries.push({ name: d.name, path: entryPath, type, parent: dot });
      if (d.isDirectory() && !OPAQUE_DIRS.has(d.name)) subdirs.push([path.join(dir, d.name), entryPath]);
    }
    // Reverse so that the walk goes depth first in name order.
    for (let i = subdirs.length - 1; i >= 0; i--) pending.push(subdirs[i]);
  }
  return entries;
}
