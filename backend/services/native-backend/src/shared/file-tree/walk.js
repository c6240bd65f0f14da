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

// What JSON.stringify would change in a name: a quote, a backslash, a control character, or a surrogate
// (a lone one is escaped, a pair is kept; either way the name goes the slow way). Names without any of
// these, nearly all of them, are their own JSON text.
const NEEDS_ESCAPE = /["\\\u0000-\u001f\ud800-\udfff]/;

const jsonText = (s) => (NEEDS_ESCAPE.test(s) ? JSON.stringify(s).slice(1, -1) : s);

// The text of one folder's entries, built as one string. The prefix ends in "/", so escaping it apart
// from the name gives the text of the whole path.
function entriesText(names, types, prefix, dot) {
  const path = jsonText(prefix);
  const tail = `","parent":${JSON.stringify(dot)}}`;
  let text = '';
  for (let i = 0; i < names.length; i++) {
    const name = jsonText(names[i]);
    text += `${i ? ',' : ''}{"name":"${name}","path":"${path}${name}","type":"${types[i]}${tail}`;
  }
  return text;
}

// How many of the folders next in line are read ahead. Their listings come from the thread pool side by
// side while the text of the folder before them is written; a bounded window keeps a large tree's
// listings from piling up in memory ahead of a slow reader.
const READ_AHEAD = 32;

// A folder's entries, or null when it cannot be read: unreadable folders are left out, not fatal.
const readFolder = (dir) => fs.promises.readdir(dir, { withFileTypes: true }).catch(() => null);

// Walks the folder (absolute path, and its "./"-form: "." for the root) and everything below it in
// listing order, yielding each listed folder's own entries as JSON text: the members of the array,
// comma-separated, without brackets.
export async function* walkTree(start, startDot, { showHidden = false } = {}) {
  const pending = [{ dir: start, dot: startDot, listing: null }]; // the next folder is last
  while (pending.length) {
    for (let i = pending.length - 1; i >= Math.max(0, pending.length - READ_AHEAD); i--) {
      pending[i].listing ??= readFolder(pending[i].dir);
    }
    const { dir, dot, listing } = pending.pop();
    const dirents = await listing;
    if (!dirents) continue;
    dirents.sort(byName);
    const prefix = dot === '.' ? './' : `${dot}/`;
    const names = [];
    const types = [];
    const subfolders = [];
    for (const d of dirents) {
      if (!showHidden && d.name.startsWith('.')) continue;
      names.push(d.name);
      types.push(entryType(dir, d));
      if (d.isDirectory() && !OPAQUE_DIRS.has(d.name)) {
        subfolders.push({ dir: path.join(dir, d.name), dot: prefix + d.name, listing: null });
      }
    }
    for (let i = subfolders.length - 1; i >= 0; i--) pending.push(subfolders[i]);
    if (names.length > 0) yield entriesText(names, types, prefix, dot);
  }
}
