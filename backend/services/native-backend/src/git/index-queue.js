// Commands that write a working copy's index (stage, unstage, commit, pull, submodule update)
// run one at a time per working copy, so that none of them meets another's .git/index.lock.
// Reads need no turn: they take no lock at all (GIT_OPTIONAL_LOCKS=0, see run-git.js).
import fs from 'node:fs';
import path from 'node:path';

const tails = new Map(); // working copy -> promise that settles when its last queued write ends

function keyOf(dir) {
  try {
    return fs.realpathSync(dir);
  } catch {
    return path.resolve(dir);
  }
}

// Runs `task` once every write queued before it for `dir` has ended; resolves with its result.
export async function writingIndex(dir, task) {
  const key = keyOf(dir);
  const before = tails.get(key) || Promise.resolve();
  let done;
  const mine = new Promise((resolve) => (done = resolve));
  const tail = before.then(() => mine);
  tails.set(key, tail);
  await before;
  try {
    return await task();
  } finally {
    done();
    if (tails.get(key) === tail) tails.delete(key);
  }
}
