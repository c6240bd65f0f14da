// Which code host the service talks to: GitHub's API when a device-flow client id is configured,
// else the offline code host.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export function isOfflineCodeHost(config) {
  return !config.githubClientId;
}

// The folder of the offline code host's bare repositories.
export function offlineRepositoriesRoot(config) {
  return path.join(config.dataDir, 'codehost');
}

// True for the file:// address (or absolute path) of a repository of the offline code host: those
// are local folders, so cloning them as submodules needs file://, which stays refused for any
// other submodule.
export function isOfflineRepositoryUrl(config, url) {
  if (!isOfflineCodeHost(config) || typeof url !== 'string') return false;
  let p;
  try {
    p = url.startsWith('file://') ? fileURLToPath(url) : url;
  } catch {
    return false;
  }
  if (!path.isAbsolute(p)) return false;
  const rel = path.relative(offlineRepositoriesRoot(config), path.resolve(p));
  return rel !== '' && rel !== '..' && !rel.startsWith(`..${path.sep}`) && !path.isAbsolute(rel);
}
