// File operations below a project root. Paths arrive relative to the root and are confined
// by paths.js; nothing here overwrites an existing entry by moving or copying onto it.
import fs from 'node:fs';
import path from 'node:path';
import { HttpError, resolveInside, resolveEntry, toDotPath } from './paths.js';

export const MAX_READ_BYTES = 64 * 1024 * 1024;

function lstatOrNull(p) {
  try {
    return fs.lstatSync(p);
  } catch {
    return null;
  }
}

function isWithin(parent, child) {
  const rel = path.relative(parent, child);
  return rel === '' || (rel !== '..' && !rel.startsWith('..' + path.sep) && !path.isAbsolute(rel));
}

export function requirePath(value, key = 'path') {
  if (typeof value !== 'string' || value === '') throw new HttpError(400, `Missing or invalid "${key}"`);
  return value;
}

// An existing file or folder, for reading.
export function existing(root, rel, { kind } = {}) {
  const abs = resolveInside(root, requirePath(rel));
  let st;
  try {
    st = fs.statSync(abs);
  } catch {
    throw new HttpError(404, `File not found: ${rel}`);
  }
  if (kind === 'file' && !st.isFile()) throw new HttpError(400, `Not a file: ${rel}`);
  if (kind === 'directory' && !st.isDirectory()) throw new HttpError(400, `Not a directory: ${rel}`);
  return { abs, st };
}

export function readFileLimited(root, rel) {
  const { abs, st } = existing(root, rel, { kind: 'file' });
  if (st.size > MAX_READ_BYTES) throw new HttpError(413, `File too large to read: ${rel}`);
  return fs.readFileSync(abs);
}

// Writes a file, creating missing folders on the way; an existing folder is not replaced.
export function writeFileInside(root, rel, data) {
  const abs = resolveInside(root, requirePath(rel));
  if (abs === root) throw new HttpError(400, 'Cannot write the project root');
  const st = lstatOrNull(abs);
  if (st && st.isDirectory()) throw new HttpError(409, `A folder exists at ${rel}`);
  fs.mkdirSync(path.dirname(abs), { recursive: true });
  fs.writeFileSync(abs, data);
  return abs;
}

export function makeDirectory(root, rel) {
  const abs = resolveInside(root, requirePath(rel));
  const st = lstatOrNull(abs);
  if (st && !st.isDirectory()) throw new HttpError(409, `A file exists at ${rel}`);
  fs.mkdirSync(abs, { recursive: true });
  return abs;
}

export function deleteEntry(root, rel) {
  const abs = resolveEntry(root, requirePath(rel));
  if (abs === root) throw new HttpError(400, 'Cannot delete the project root');
  if (!lstatOrNull(abs)) throw new HttpError(404, `File not found: ${rel}`);
  fs.rmSync(abs, { recursive: true, force: false });
}

// Shared checks of move and copy: the source exists, the destination does not, and a
// folder is not put inside itself.
function transferPaths(root, from, to) {
  const src = resolveEntry(root, requirePath(from, 'from'));
  const dst = resolveEntry(root, requirePath(to, 'to'));
  if (src === root) throw new HttpError(400, 'Cannot move or copy the project root');
  if (dst === root) throw new HttpError(409, `Destination already exists: ${to}`);
  const st = lstatOrNull(src);
  if (!st) throw new HttpError(404, `File not found: ${from}`);
  if (lstatOrNull(dst)) throw new HttpError(409, `Destination already exists: ${to}`);
  if (st.isDirectory() && isWithin(src, dst)) throw new HttpError(400, 'Cannot put a folder inside itself');
  fs.mkdirSync(path.dirname(dst), { recursive: true });
  return { src, dst, st };
}

export function moveEntry(root, from, to) {
  const { src, dst } = transferPaths(root, from, to);
  fs.renameSync(src, dst);
  return toDotPath(root, dst);
}

export function copyEntry(root, from, to) {
  const { src, dst, st } = transferPaths(root, from, to);
  if (st.isDirectory()) {
    fs.cpSync(src, dst, { recursive: true, errorOnExist: true, force: false, verbatimSymlinks: true });
  } else if (st.isSymbolicLink()) {
    fs.symlinkSync(fs.readlinkSync(src), dst);
  } else {
    fs.copyFileSync(src, dst, fs.constants.COPYFILE_EXCL);
  }
  return toDotPath(root, dst);
}

const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

// Upload contents: base64 (the page's form) or plain text.
export function decodeContent(content, encoding = 'base64', label = 'content') {
  if (typeof content !== 'string') throw new HttpError(400, `Missing or invalid "${label}"`);
  if (encoding === 'base64') {
    const compact = content.replace(/\s+/g, '');
    if (!BASE64.test(compact) || compact.length % 4 === 1) throw new HttpError(400, `Invalid base64 in "${label}"`);
    return Buffer.from(compact, 'base64');
  }
  if (encoding === 'utf8' || encoding === 'utf-8') return Buffer.from(content, 'utf8');
  throw new HttpError(400, `Unsupported encoding: ${String(encoding)}`);
}
