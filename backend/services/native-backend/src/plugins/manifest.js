// The plugin manifest, quorvel-plugin.json: id, name, version and entry are required (an
// empty text counts as missing); icon, description and dependencies are optional.
import fs from 'node:fs';
import { resolveInside } from '../shared/paths.js';

export const MANIFEST_FILE = 'quorvel-plugin.json';
const REQUIRED = ['id', 'name', 'version', 'entry'];
const MAX_MANIFEST_BYTES = 1024 * 1024;

function missingFields(manifest) {
  return REQUIRED.filter((k) => typeof manifest[k] !== 'string' || manifest[k] === '');
}

// → {valid: true, manifest} | {valid: false, error}; reads nothing but the manifest, and only
// one that lies in the folder once symbolic links are followed.
export function validatePluginFolder(folder) {
  let file;
  try {
    file = resolveInside(folder, MANIFEST_FILE);
  } catch {
    return { valid: false, error: `${MANIFEST_FILE} leads out of ${folder}` };
  }
  let st;
  try {
    st = fs.statSync(file);
  } catch {
    return { valid: false, error: `No ${MANIFEST_FILE} found in ${folder}` };
  }
  if (!st.isFile()) return { valid: false, error: `${MANIFEST_FILE} is not a file` };
  if (st.size > MAX_MANIFEST_BYTES) return { valid: false, error: 'Invalid manifest: file too large' };
  let manifest;
  try {
    manifest = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return { valid: false, error: 'Invalid manifest: not valid JSON' };
  }
  if (!manifest || typeof manifest !== 'object' || Array.isArray(manifest)) {
    return { valid: false, error: 'Invalid manifest: not a JSON object' };
  }
  const missing = missingFields(manifest);
  if (missing.length) return { valid: false, error: `Invalid manifest: missing ${missing.join(', ')}` };
  return { valid: true, manifest };
}
