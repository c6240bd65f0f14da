// Path confinement: every path from a request is resolved inside its root.
import fs from 'node:fs';
import path from 'node:path';

const ID_PATTERN = /^[A-Za-z0-9._-]+$/;

export class HttpError extends Error {
  constructor(statusCode, message) {
    super(message);
    this.statusCode = statusCode;
  }
}

export function isValidId(id) {
  return typeof id === 'string' && ID_PATTERN.test(id) && id !== '.' && id !== '..';
}

export function assertValidId(id, what = 'id') {
  if (!isValidId(id)) throw new HttpError(400, `Invalid ${what}`);
  return id;
}

// $HOME/Quorvel/plugins holds the development plugins: no environment may take its name.
export const PLUGINS_FOLDER = 'plugins';

export function isProjectId(id) {
  return isValidId(id) && id !== PLUGINS_FOLDER;
}

// The folder of an environment or container: $HOME/Quorvel/<id>, which must still lie below
// $HOME/Quorvel once symbolic links are followed.
export function projectRoot(config, id) {
  return confineToWorkspace(config, projectEntry(config, id));
}

// $HOME/Quorvel/<id> as an entry of the workspace folder, not followed: what a removal removes.
export function projectEntry(config, id) {
  if (!isProjectId(id)) throw new HttpError(400, 'Invalid project id');
  return path.join(config.workspaceRoot, id);
}

// The folder of a project that must already exist (files and viewers never create one).
export function existingProjectRoot(config, id) {
  const root = projectRoot(config, id);
  let st;
  try {
    st = fs.statSync(root);
  } catch {
    st = undefined;
  }
  if (!st || !st.isDirectory()) throw new HttpError(404, `Project not found: ${id}`);
  return root;
}

// Resolves the longest existing prefix through symlinks, then appends the rest. A dangling
// symlink is followed to where it points, so that creating a file through it is seen for
// what it is.
function realpathLoose(p) {
  let current = p;
  const rest = [];
  for (let hops = 0; hops < 64;) {
    try {
      const real = fs.realpathSync(current);
      return rest.length ? path.join(real, ...[...rest].reverse()) : real;
    } catch (err) {
      if (err.code !== 'ENOENT' && err.code !== 'ENOTDIR') throw err;
      let link;
      try {
        link = fs.lstatSync(current).isSymbolicLink() ? fs.readlinkSync(current) : undefined;
      } catch {
        link = undefined;
      }
      if (link !== undefined) {
        hops += 1;
        current = path.resolve(path.dirname(current), link);
        continue;
      }
      const parent = path.dirname(current);
      if (parent === current) return p;
      rest.push(path.basename(current));
      current = parent;
    }
  }
  throw new HttpError(400, 'Too many symbolic links');
}

function isInside(root, candidate) {
  const rel = path.relative(root, candidate);
  return rel === '' || (!rel.startsWith('..' + path.sep) && rel !== '..' && !path.isAbsolute(rel));
}

// A project, plugin or import folder: returns `dir` when it resolves, after symbolic links, to a
// folder strictly below the resolved $HOME/Quorvel; else 400. A folder that does not exist yet
// is judged by where it would be made.
export function confineToWorkspace(config, dir) {
  const workspace = realpathLoose(path.resolve(config.workspaceRoot));
  const real = realpathLoose(path.resolve(dir));
  if (real === workspace || !isInside(workspace, real)) throw new HttpError(400, 'Path escapes its root');
  return dir;
}

// "./x", "/x" and "x" name the same file below root. Throws 400 when the path leaves root,
// lexically or through a symlink.
export function resolveInside(root, relPath = '') {
  if (typeof relPath !== 'string') throw new HttpError(400, 'Invalid path');
  if (relPath.includes('\0')) throw new HttpError(400, 'Invalid path');
  const cleaned = relPath.replace(/^[/\\]+/, '');
  const lexical = path.resolve(root, cleaned);
  if (!isInside(root, lexical)) throw new HttpError(400, 'Path escapes its root');
  const realRoot = realpathLoose(root);
  const real = realpathLoose(lexical);
  if (!isInside(realRoot, real)) throw new HttpError(400, 'Path escapes its root');
  return lexical;
}

// Like resolveInside, but the last component is not followed: the entry itself (which may
// be a symlink pointing anywhere) is what gets deleted, moved or copied. Its parent must
// still lie inside root.
export function resolveEntry(root, relPath = '') {
  if (typeof relPath !== 'string' || relPath.includes('\0')) throw new HttpError(400, 'Invalid path');
  const lexical = resolveInside(root, path.dirname(relPath.replace(/^[/\\]+/, '') || '.'));
  const name = path.basename(relPath.replace(/[/\\]+$/, ''));
  if (name === '' || name === '.' || name === '..') return resolveInside(root, relPath);
  const full = path.join(lexical, name);
  if (!isInside(root, full)) throw new HttpError(400, 'Path escapes its root');
  return full;
}

// A path relative to root in the service's "./a/b" form ("." for the root itself).
export function toDotPath(root, abs) {
  const rel = path.relative(root, abs).split(path.sep).join('/');
  return rel === '' ? '.' : `./${rel}`;
}
