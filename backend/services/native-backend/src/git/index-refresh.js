// Keeps a working copy's index up to date with its files' times. Files written in the same second as
// the index (by a clone, checkout or pull) cannot be trusted by their times, so git reads and hashes
// them on every status until something writes the index again; the service's reads never do
// (GIT_OPTIONAL_LOCKS=0), and on a fresh clone of a few thousand files each status then costs several
// times what it costs once the index is refreshed.
//
// After a status, an index that some other writer left is refreshed once, in the working copy's turn
// for index writes and a second after that index was written, so the refreshed index is later than
// every file it records. The refresh works on a copy that keeps the index's time (git then checks
// exactly the files it would have checked); the refreshed copy replaces the index under git's own
// index.lock, held only for the swap and only when nobody has written the index meanwhile, so a git
// command the user runs beside it never finds the index locked for the length of a refresh.
import fs from 'node:fs';
import path from 'node:path';
import { writingIndex } from './index-queue.js';
import { git } from './run-git.js';

const SAME_SECOND_MS = 1000;
const refreshed = new Map(); // index file -> its stamp after the service refreshed it
const pending = new Set(); // index files whose refresh is waiting or running

// The index file of a working copy: .git/index, or the index of the folder a .git file names
// (submodules, worktrees). Null when there is none.
function indexFileOf(cwd) {
  const dotGit = path.join(cwd, '.git');
  try {
    if (fs.statSync(dotGit).isDirectory()) return path.join(dotGit, 'index');
    const named = /^gitdir:\s*(.+)$/m.exec(fs.readFileSync(dotGit, 'utf8'));
    return named ? path.join(path.resolve(cwd, named[1].trim()), 'index') : null;
  } catch {
    return null;
  }
}

function statOf(file) {
  try {
    return fs.statSync(file, { bigint: true });
  } catch {
    return null;
  }
}

const stampOf = (s) => s && `${s.ino}:${s.size}:${s.mtimeNs}:${s.ctimeNs}`;

// Refreshes a copy of the index and puts it in the index's place, unless the index changed meanwhile.
async function refreshBeside(index, cwd, opts) {
  const before = statOf(index);
  if (!before) return;
  const copy = `${index}.refreshing`;
  try {
    fs.copyFileSync(index, copy);
    // The copy's time, never later than the index's, is what git weighs the files' times against.
    const seconds = Math.floor(Number(before.mtimeNs / 1000000n)) / 1000;
    fs.utimesSync(copy, seconds, seconds);
    const res = await git(['update-index', '-q', '--refresh'], { ...opts, cwd, env: { GIT_INDEX_FILE: copy } });
    if (!res.ok) return;
    let lock;
    try {
      lock = fs.openSync(`${index}.lock`, 'wx');
    } catch {
      return; // a git command is writing the index now
    }
    try {
      if (stampOf(statOf(index)) !== stampOf(before)) return;
      fs.renameSync(copy, index);
      refreshed.set(index, stampOf(statOf(index)));
    } finally {
      fs.closeSync(lock);
      fs.rmSync(`${index}.lock`, { force: true });
    }
  } catch {
    // the index stays as it was; a later status tries again
  } finally {
    fs.rmSync(copy, { force: true });
  }
}

/** Refreshes the index of `cwd` in the background unless the service refreshed it last; resolves when done. */
export function refreshIndexIfStale(cwd, opts) {
  const index = indexFileOf(cwd);
  if (!index || pending.has(index)) return Promise.resolve();
  const current = statOf(index);
  if (!current || refreshed.get(index) === stampOf(current)) return Promise.resolve();
  pending.add(index);
  const wait = Math.min(SAME_SECOND_MS, Math.max(0, Number(current.mtimeNs / 1000000n) + SAME_SECOND_MS - Date.now()));
  return new Promise((resolve) => setTimeout(resolve, wait))
    .then(() => writingIndex(cwd, () => refreshBeside(index, cwd, opts)))
    .finally(() => pending.delete(index));
}
