// Working-copy status, upstream counts and the remote address, read from git's porcelain output.
import { git } from './run-git.js';

const CONFLICT_CODES = new Set(['DD', 'AU', 'UD', 'UA', 'DU', 'AA', 'UU']);

// Parses `git status --porcelain=v1 -z` into staged, unstaged and untracked lists.
export function parsePorcelain(text) {
  const staged = [];
  const unstaged = [];
  const untracked = [];
  const parts = text.split('\0');
  for (let i = 0; i < parts.length; i++) {
    const entry = parts[i];
    if (entry.length < 4) continue;
    const x = entry[0];
    const y = entry[1];
    const file = entry.slice(3);
    if (x === 'R' || x === 'C') {
      // Renames and copies carry the original path in the next field.
      const from = parts[++i];
      staged.push({ path: file, status: x, oldPath: from });
      if (y !== ' ') unstaged.push({ path: file, status: y });
      continue;
    }
    if (x === '?' && y === '?') {
      untracked.push({ path: file, status: '?' });
      continue;
    }
    if (x === '!') continue;
    if (CONFLICT_CODES.has(x + y)) {
      unstaged.push({ path: file, status: 'U' });
      continue;
    }
    if (x !== ' ') staged.push({ path: file, status: x });
    if (y !== ' ') unstaged.push({ path: file, status: y });
  }
  return { staged, unstaged, untracked };
}

export async function readStatus(cwd, opts) {
  const res = await git(['status', '--porcelain=v1', '-z', '--untracked-files=all'], { ...opts, cwd });
  if (!res.ok) return { ok: false, res };
  return { ok: true, ...parsePorcelain(res.stdout) };
}

export async function readRemoteUrl(cwd, opts, remote = 'origin') {
  const res = await git(['remote', 'get-url', remote], { ...opts, cwd });
  return res.ok ? res.stdout.trim() || undefined : undefined;
}

// Commits on HEAD and not on `base` (ahead), and the other way round (behind); zeros without a base.
export async function aheadBehind(cwd, opts, base = '@{upstream}') {
  const res = await git(['rev-list', '--left-right', '--count', `HEAD...${base}`], { ...opts, cwd });
  if (!res.ok) return { ahead: 0, behind: 0, hasBase: false };
  const [ahead, behind] = res.stdout
    .trim()
    .split(/\s+/)
    .map((n) => Number(n) || 0);
  return { ahead, behind, hasBase: true };
}

export async function hasHead(cwd, opts) {
  return (await git(['rev-parse', '--verify', '--quiet', 'HEAD^{commit}'], { ...opts, cwd })).ok;
}
