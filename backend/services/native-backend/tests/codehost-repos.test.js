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

test('a description becomes its history: files changed and removed commit by commit, an hour apart, then the submodules', async (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-repos-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const description = {
    repositories: [
      {
        owner: 'acme',
        name: 'app',
        defaultBranch: 'trunk',
        commits: [
          { message: 'Start', files: { 'a.txt': 'a\n', 'docs/old.md': 'old\n' } },
          { files: { 'docs/old.md': null, 'b.txt': 'ünïcode\n' } },
        ],
        submodules: [{ repo: 'acme/lib', path: 'vendor/lib' }],
      },
      { owner: 'acme', name: 'lib', commits: [{ message: 'Lib', files: { 'lib.c': 'int x;\n' } }] },
      { owner: 'acme', name: 'empty' },
    ],
  };
  const made = await makeBareRepositories(description, root);
  assert.deepEqual(made.sort(), ['acme/app', 'acme/empty', 'acme/lib']);

  const app = (...args) => execFileSync('git', ['--git-dir', barePath(root, 'acme', 'app'), ...args], { encoding: 'utf8' });
  assert.deepEqual(app('log', '--format=%s|%an <%ae>|%aI|%cI', 'trunk').trim().split('\n'), [
    'Add submodules|Offline Code Host <codehost@localhost>|2026-01-05T11:00:00+00:00|2026-01-05T11:00:00+00:00',
    'Commit 2|Offline Code Host <codehost@localhost>|2026-01-05T10:00:00+00:00|2026-01-05T10:00:00+00:00',
    'Start|Offline Code Host <codehost@localhost>|2026-01-05T09:00:00+00:00|2026-01-05T09:00:00+00:00',
  ]);
  assert.deepEqual(app('ls-tree', '-r', '--name-only', 'trunk').trim().split('\n'), [
    '.gitmodules',
    'a.txt',
    'b.txt',
    'vendor/lib',
  ]);
  assert.equal(app('show', 'trunk:b.txt'), 'ünïcode\n');
  const libHead = execFileSync('git', ['--git-dir', barePath(root, 'acme', 'lib'), 'rev-parse', 'HEAD'], {
    encoding: 'utf8',
  }).trim();
  assert.match(app('ls-tree', 'trunk', 'vendor/lib'), new RegExp(`^160000 commit ${libHead}\tvendor/lib`));
  assert.equal(
    app('show', 'trunk:.gitmodules'),
    `[submodule "vendor/lib"]\n\tpath = vendor/lib\n\turl = file://${barePath(root, 'acme', 'lib')}\n`,
  );
  // A repository without commits is there, empty; a second run makes nothing.
  assert.equal(fs.existsSync(path.join(barePath(root, 'acme', 'empty'), 'HEAD')), true);
  assert.deepEqual(await makeBareRepositories(description, root), []);
});
