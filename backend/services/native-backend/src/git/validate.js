// Checks on values from requests before they reach a git argument vector.
import { HttpError, resolveInside } from '../shared/paths.js';

const HASH = /^[0-9a-fA-F]{4,64}$/;
const REMOTE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]*$/;
// Printable, no whitespace, none of git's revision operators; never option-shaped.
const REF_NAME = /^[^\s~^:?*[\\\x00-\x1f\x7f-]+[^\s~^:?*[\\\x00-\x1f\x7f]*$/;

export function assertHash(value) {
  if (typeof value !== 'string' || !HASH.test(value)) throw new HttpError(400, 'Invalid commit hash');
  return value;
}

// A branch name; undefined, null and "" mean "not given".
export function optionalBranch(value) {
  if (value === undefined || value === null || value === '') return undefined;
  if (
    typeof value !== 'string' ||
    !REF_NAME.test(value) ||
    value.includes('..') ||
    value.includes('@{') ||
    value.endsWith('.lock')
  ) {
    throw new HttpError(400, 'Invalid branch name');
  }
  return value;
}

export function remoteName(value, fallback = 'origin') {
  if (value === undefined || value === null || value === '') return fallback;
  if (typeof value !== 'string' || !REMOTE_NAME.test(value)) throw new HttpError(400, 'Invalid remote name');
  return value;
}

// A remote address: any URL or path git understands, but never something git could read as an option.
export function remoteUrl(value) {
  if (typeof value !== 'string' || value.trim() === '') throw new HttpError(400, 'Remote URL is required');
  if (value.startsWith('-') || /[\x00-\x1f\x7f]/.test(value)) throw new HttpError(400, 'Invalid remote URL');
  return value;
}

// Paths from a request, in the form git takes relative to the working copy ("./a", "/a" and "a" alike).
export function relativePaths(list, root) {
  if (!Array.isArray(list) || list.length === 0 || list.some((f) => typeof f !== 'string' || f === '')) {
    throw new HttpError(400, 'files must be a non-empty list of paths');
  }
  return list.map((f) => {
    resolveInside(root, f);
    const rel = f.replace(/^[/\\]+/, '').replace(/^\.\//, '');
    return rel === '' ? '.' : rel;
  });
}
