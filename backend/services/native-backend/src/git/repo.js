// Finds the working copy a request names: the project folder, or one of its submodules.
import fs from 'node:fs';
import path from 'node:path';
import { HttpError, projectRoot, resolveInside } from '../shared/paths.js';
import { git } from './run-git.js';

// The project folder; 404 when it does not exist.
export function existingProjectRoot(config, projectId) {
  const root = projectRoot(config, projectId);
  if (!fs.existsSync(root)) throw new HttpError(404, 'Project not found');
  return root;
}

export function gitOptions(config, extra = {}) {
  return { ceiling: config.workspaceRoot, ...extra };
}

// The folder of a declared submodule path, or null when it is no folder of its own below the
// working copy: outside it (lexically or through a symlink), the working copy itself, or inside
// .git. No git command may run in such a folder on the declaration's word.
function submoduleDir(root, declared) {
  let dir;
  try {
    dir = resolveInside(root, declared);
  } catch {
    return null;
  }
  const rel = path.relative(root, dir);
  if (rel === '' || rel.split(path.sep)[0] === '.git') return null;
  return dir;
}

// Submodules declared in .gitmodules whose path lies inside the working copy:
// [{ name, path, url, branch, dir }] in file order.
export async function declaredSubmodules(config, root) {
  if (!fs.existsSync(path.join(root, '.gitmodules'))) return [];
  const res = await git(
    ['config', '--file', '.gitmodules', '--null', '--get-regexp', '^submodule\\..*\\.(path|url|branch)$'],
    gitOptions(config, { cwd: root }),
  );
  if (!res.ok) return [];
  const byName = new Map();
  for (const entry of res.stdout.split('\0')) {
    if (!entry) continue;
    const nl = entry.indexOf('\n');
    const key = nl < 0 ? entry : entry.slice(0, nl);
    const value = nl < 0 ? '' : entry.slice(nl + 1);
    const m = /^submodule\.(.*)\.(path|url|branch)$/.exec(key);
    if (!m) continue;
    if (!byName.has(m[1])) byName.set(m[1], { name: m[1], path: '', url: '', branch: '' });
    byName.get(m[1])[m[2]] = value;
  }
  return [...byName.values()]
    .filter((s) => s.path)
    .map((s) => ({ ...s, dir: submoduleDir(root, s.path) }))
    .filter((s) => s.dir !== null);
}

function canonical(p) {
  return String(p).replace(/^\.\//, '').replace(/^\/+/, '').replace(/\/+$/, '');
}

// The submodule of the repository whose path matches; 400 for any other path.
export async function findSubmodule(config, root, submodulePath) {
  if (typeof submodulePath !== 'string' || submodulePath === '') throw new HttpError(400, 'submodulePath is required');
  const wanted = canonical(submodulePath);
  const match = (await declaredSubmodules(config, root)).find((s) => canonical(s.path) === wanted);
  if (!match) throw new HttpError(400, `Not a submodule of this repository: ${submodulePath}`);
  return match;
}

// The working copy of a git request: the project itself, or the named submodule when one is given.
export async function workingCopy(config, projectId, submodulePath) {
  const root = existingProjectRoot(config, projectId);
  if (submodulePath === undefined || submodulePath === null || submodulePath === '') return root;
  const sub = await findSubmodule(config, root, submodulePath);
  if (!fs.existsSync(path.join(sub.dir, '.git'))) throw new HttpError(409, `Submodule not initialized: ${sub.path}`);
  return sub.dir;
}
