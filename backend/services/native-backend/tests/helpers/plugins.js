// Shared set-up of the plugin tests: the fixture plugins of the repository, and a local folder
// added as the page's plugins store adds it: confirmed to the service, then a row of the plugins
// table.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const PLUGIN_FIXTURES = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  '..',
  '..',
  '..',
  '..',
  '..',
  'tests',
  'fixtures',
  'plugins',
);

// Copies a fixture plugin folder to `dest`; returns dest.
export function copyFixturePlugin(name, dest) {
  fs.cpSync(path.join(PLUGIN_FIXTURES, name), dest, { recursive: true });
  return dest;
}

// The row the page writes for a local folder (source "local", the folder in settings). The row
// alone lets nothing be read.
export function writeLocalFolderRow(svc, id, folder) {
  const now = new Date().toISOString();
  return svc.request('POST', '/db/execute', {
    sql: 'INSERT OR REPLACE INTO plugins (id, name, source, source_url, enabled, sandboxed, settings, installed_at, updated_at) VALUES (?, ?, ?, ?, 1, 1, ?, ?, ?)',
    params: [
      id,
      id,
      'local',
      `local://${folder}`,
      JSON.stringify({ sourceType: 'local', localPath: folder, status: 'pending' }),
      now,
      now,
    ],
  });
}

// The user's confirmation of the folder, which lets its files be read.
export function confirmLocalFolder(svc, folder) {
  return svc.request('POST', '/plugins/local/folders', { path: folder });
}
