// The plugin manifest, quorvel-plugin.json: id, name, version and entry are required (an
// empty text counts as missing); icon, description and dependencies are optional.
import crypto from 'node:crypto';
import fs from 'node:fs';
import { MAX_READ_BYTES } from '../shared/file-ops.js';
import { resolveInside } from '../shared/paths.js';

export const MANIFEST_FILE = 'quorvel-plugin.json';
const REQUIRED = ['id', 'name', 'version', 'entry'];
const MAX_MANIFEST_BYTES = 1024 * 1024;

function missingFields(manifest) {
  return REQUIRED.filter((k) => typeof manifest[k] !== 'string' || manifest[k] === '');
}

// SHA-256 (hex) of the bundle the manifest names, inside the folder, over its text as UTF-8 (the
// hash the page takes of what it reads); nothing when it cannot be read.
function bundleHash(folder, entry) {
  try {
    const abs = resolveInside(folder, entry.replace(/^\.\//, ''));
    const st = fs.statSync(abs);
    if (!st.isFile() || st.size > MAX_READ_BYTES) return undefined;
    return crypto.createHash('sha256').update(fs.readFileSync(abs, 'utf8'), 'utf8').digest('hex');
  } catch {
    return undefined;
  }
}

// → {valid: true, manifest, bundleHash} | {valid: false, error}: the manifest, read only where it lies
// in the folder once symbolic links are followed, and the hash of the bundle it names (inside the folder
// too), which the user confirms by adding the folder: the page runs only that bundle.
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
  return { valid: true, manifest, bundleHash: bundleHash(folder, manifest.entry) };
}
