// Commit history, the files of one commit and diffs (working copy and commit).
import fs from 'node:fs';
import path from 'node:path';
import { git } from './run-git.js';

const FIELD = '\x1f';
const RECORD = '\x1e';

export function parseLog(text) {
  return text
    .split(RECORD)
    .map((r) => r.replace(/^\n/, ''))
    .filter((r) => r.length > 0)
    .map((r) => {
      const [hash, shortHash, author, date, ...rest] = r.split(FIELD);
      return { hash, shortHash, author, date, message: rest.join(FIELD).replace(/\n+$/, '') };
    });
}

// → { ok, commits } ; a repository without commits has an empty history.
export async function readLog(cwd, opts, limit) {
  const res = await git(['log', `--max-count=${limit}`, `--format=%H${FIELD}%h${FIELD}%an${FIELD}%aI${FIELD}%B${RECORD}`], {
    ...opts,
    cwd,
  });
  if (res.ok) return { ok: true, commits: parseLog(res.stdout) };
  if (/does not have any commits yet|unknown revision or path not in the working tree/.test(res.stderr)) {
    return { ok: true, commits: [] };
  }
  return { ok: false, res };
}

// `git diff-tree --name-status -z` → [{ path, status }] (renames and copies name the new path).
export function parseNameStatus(text) {
  const parts = text.split('\0').filter((p) => p !== '');
  const files = [];
  for (let i = 0; i < parts.length; i++) {
    const status = parts[i][0];
    if (status === 'R' || status === 'C') {
      const oldPath = parts[++i];
      files.push({ path: parts[++i], status, oldPath });
    } else {
      files.push({ path: parts[++i], status });
    }
  }
  return files;
}

export async function readCommitFiles(cwd, opts, hash) {
  const res = await git(['diff-tree', '--no-commit-id', '--root', '-r', '-M', '--name-status', '-z', hash, '--'], {
    ...opts,
    cwd,
  });
  return res.ok ? { ok: true, files: parseNameStatus(res.stdout) } : { ok: false, res };
}

export async function readCommitDiff(cwd, opts, hash, file) {
  const args = ['show', '--format=', '--patch', '-M', hash, '--'];
  if (file) args.push(file);
  const res = await git(args, { ...opts, cwd });
  return res.ok ? { ok: true, diff: res.stdout } : { ok: false, res };
}

async function isUntracked(cwd, opts, file) {
  const res = await git(['ls-files', '--others', '--exclude-standard', '--', file], { ...opts, cwd });
  return res.ok && res.stdout.trim() !== '';
}

// The working-copy diff (never the staged one). An untracked file shows as wholly added.
export async function readWorkingDiff(cwd, opts, file) {
  if (file && fs.existsSync(path.join(cwd, file)) && (await isUntracked(cwd, opts, file))) {
    const res = await git(['diff', '--no-index', '--', '/dev/null', file], { ...opts, cwd });
    // --no-index exits 1 when the files differ, which is the normal case here.
    if (res.code === 0 || res.code === 1) return { ok: true, diff: res.stdout };
    return { ok: false, res };
  }
  const args = ['diff', '--'];
  if (file) args.push(file);
  const res = await git(args, { ...opts, cwd });
  return res.ok ? { ok: true, diff: res.stdout } : { ok: false, res };
}
