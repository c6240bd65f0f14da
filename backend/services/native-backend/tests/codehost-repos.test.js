import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { barePath, makeBareRepositories } from '../fixtures/make-repos.js';

test('a repository left half-made by a killed service is made again, complete', async (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-repos-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const description = {
    repositories: [{ owner: 'alice', name: 'notes', commits: [{ message: 'First', files: { 'a.txt': 'a\n' } }] }],
  };
  const bare = barePath(root, 'alice', 'notes');
  // What a kill between "init --bare" and the push leaves behind.
  fs.mkdirSync(path.dirname(bare), { recursive: true });
  execFileSync('git', ['init', '--bare', '--quiet', `${bare}.partial`]);

  await makeBareRepositories(description, root);

  assert.equal(fs.existsSync(`${bare}.partial`), false);
  const log = execFileSync('git', ['--git-dir', bare, 'log', '--format=%s', 'main'], { encoding: 'utf8' });
  assert.equal(log.trim(), 'First');
});
