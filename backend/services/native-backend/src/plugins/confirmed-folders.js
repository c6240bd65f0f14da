// The local plugin folders the user confirmed on the Plugins page ("Add Plugin" after a
// validation): outside $HOME/Quorvel, the only folders whose files /plugins/local/read serves.
// The record is a file of the service's own (<data>/plugin-folders.json, 0600), beyond the reach
// of the SQL that page scripts and plugins may send, and a folder enters it only while it holds a
// valid plugin manifest. Each entry keeps the folder as confirmed and where it resolved then; a
// folder that resolves elsewhere later (a link pointed anew) serves nothing.
import fs from 'node:fs';
import path from 'node:path';
import { HttpError } from '../shared/paths.js';
import { validatePluginFolder } from './manifest.js';

const FILE_NAME = 'plugin-folders.json';

function realpathOrNull(p) {
  try {
    return fs.realpathSync(p);
  } catch {
    return null;
  }
}

function readRecord(file) {
  try {
    const { folders } = JSON.parse(fs.readFileSync(file, 'utf8'));
    return Array.isArray(folders) ? folders.filter((f) => f && typeof f.path === 'string' && typeof f.real === 'string') : [];
  } catch (err) {
    if (err.code === 'ENOENT') return null;
    console.error(`Warning: ${file} is unreadable; no local plugin folder is confirmed: ${err.message}`);
    return [];
  }
}

function writeRecord(file, folders) {
  fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
  const partial = `${file}.${process.pid}.partial`;
  fs.writeFileSync(partial, JSON.stringify({ folders }, null, 2) + '\n', { mode: 0o600 });
  fs.renameSync(partial, file);
}

// An entry for `folder` (absolute), or the reason it cannot be confirmed.
function entryFor(folder) {
  const validation = validatePluginFolder(folder);
  if (!validation.valid) return { validation };
  return { validation, entry: { path: folder, real: realpathOrNull(folder) } };
}

/**
 * createConfirmedFolders({ dataDir, initialFolders }) → { confirm, forget, roots }
 * `initialFolders()` names the folders to take over when no record exists yet (the folders of
 * the local plugins added before there was one); of those, only the ones holding a valid
 * manifest are taken.
 */
export function createConfirmedFolders({ dataDir, initialFolders }) {
  const file = path.join(dataDir, FILE_NAME);
  let folders = readRecord(file);
  if (folders === null) {
    folders = [...new Set(initialFolders())]
      .map(entryFor)
      .filter((e) => e.entry)
      .map((e) => e.entry);
    writeRecord(file, folders);
  }

  return {
    // Records `folder` (absolute) when it holds a valid manifest; → the validation, else a 400.
    confirm(folder) {
      const { validation, entry } = entryFor(folder);
      if (!entry) throw new HttpError(400, validation.error);
      folders = [...folders.filter((f) => f.path !== folder), entry];
      writeRecord(file, folders);
      return validation;
    },
    forget(folder) {
      const kept = folders.filter((f) => f.path !== folder);
      if (kept.length !== folders.length) writeRecord(file, (folders = kept));
    },
    // [{ path, real }] of the folders that still resolve where they did when confirmed.
    roots() {
      return folders.filter((f) => realpathOrNull(f.path) === f.real);
    },
  };
}
