// Files of plugins in local folders. A path from a request ("~/" is $HOME) may be read only
// inside $HOME/Quorvel or inside a folder that a row of the plugins table names, after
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
  const folder = typeof settings?.localPath === 'string' && settings.localPath !== '' ? settings.localPath
    : typeof row.source_url === 'string' && row.source_url.startsWith('local://') ? row.source_url.slice('local://'.length)
    : undefined;
  if (!folder) return undefined;
  try {
    return expandUserPath(home, folder);
  } catch {
    return undefined;
  }
}

export function registeredFolders(db, home) {
  const rows = db.prepare('SELECT id, source_url, settings FROM plugins').all();
  return rows
    .filter((row) => !String(row.id).startsWith(USER_SETTINGS_PREFIX))
    .map((row) => folderOfRow(row, home))
    .filter(Boolean);
}

// The absolute path of a file that may be read, or a 403.
export function confinedPluginPath(config, db, text) {
  const abs = expandUserPath(config.home, text);
  for (const root of [config.workspaceRoot, ...registeredFolders(db, config.home)]) {
    const rel = path.relative(root, abs);
    if (rel === '..' || rel.startsWith('..' + path.sep) || path.isAbsolute(rel)) continue;
    try {
      return resolveInside(root, rel);
    } catch (err) {
      if (err.statusCode !== 400) throw err;
    }
  }
  throw new HttpError(403, 'Path is outside the plugin folders');
}

export function readPluginFile(config, db, text) {
  const abs = confinedPluginPath(config, db, text);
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
