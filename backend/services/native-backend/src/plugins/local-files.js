// Files of plugins in local folders. A path from a request ("~/" is $HOME) may be read only
// inside $HOME/Quorvel or inside a folder the user confirmed (confirmed-folders.js), after
// symlinks; anything else is refused with 403.
import fs from 'node:fs';
import path from 'node:path';
import { HttpError, resolveInside } from '../shared/paths.js';
import { MAX_READ_BYTES } from '../shared/file-ops.js';
import { expandHome } from '../shared/home-path.js';

// Rows of per-plugin user settings live in the same table; what a plugin stores there names
// no folder.
export const USER_SETTINGS_PREFIX = '_user_settings_';

export function expandUserPath(home, text) {
  if (typeof text !== 'string' || text === '' || text.includes('\0')) throw new HttpError(400, 'Missing or invalid "path"');
  const p = expandHome(home, text);
  if (!path.isAbsolute(p)) throw new HttpError(400, 'Path must be absolute or start with "~/"');
  return path.resolve(p);
}

function folderOfRow(row, home) {
  let settings;
  try {
    settings = row.settings ? JSON.parse(row.settings) : undefined;
  } catch {
    settings = undefined;
  }
  const folder =
    typeof settings?.localPath === 'string' && settings.localPath !== ''
      ? settings.localPath
      : typeof row.source_url === 'string' && row.source_url.startsWith('local://')
        ? row.source_url.slice('local://'.length)
        : undefined;
  if (!folder) return undefined;
  try {
    return expandUserPath(home, folder);
  } catch {
    return undefined;
  }
}

// The folders that rows of the plugins table name: what the local plugins added before the
// service kept its own record named. A row says nothing about what may be read.
export function folderRows(db, home) {
  const rows = db.prepare('SELECT id, source_url, settings FROM plugins').all();
  return rows
    .filter((row) => !String(row.id).startsWith(USER_SETTINGS_PREFIX))
    .map((row) => folderOfRow(row, home))
    .filter(Boolean);
}

function relativeBelow(base, abs) {
  const rel = path.relative(base, abs);
  return rel === '..' || rel.startsWith('..' + path.sep) || path.isAbsolute(rel) ? undefined : rel;
}

// The absolute path of a file that may be read, or a 403. A confirmed folder is named as it was
// confirmed or by where it resolves; what is read must lie where it resolves.
export function confinedPluginPath(config, folders, text) {
  const abs = expandUserPath(config.home, text);
  const roots = [{ path: config.workspaceRoot, real: config.workspaceRoot }, ...folders.roots()];
  for (const root of roots) {
    for (const base of new Set([root.path, root.real])) {
      const rel = relativeBelow(base, abs);
      if (rel === undefined) continue;
      try {
        return resolveInside(root.real, rel);
      } catch (err) {
        if (err.statusCode !== 400) throw err;
      }
    }
  }
  throw new HttpError(403, 'Path is outside the plugin folders');
}

export function readPluginFile(config, folders, text) {
  const abs = confinedPluginPath(config, folders, text);
  let st;
  try {
    st = fs.statSync(abs);
  } catch {
    throw new HttpError(404, `File not found: ${text}`);
  }
  if (!st.isFile()) throw new HttpError(400, `Not a file: ${text}`);
  if (st.size > MAX_READ_BYTES) throw new HttpError(413, `File too large to read: ${text}`);
  return fs.readFileSync(abs, 'utf8');
}
