// The submodules of a repository with their state against their remote branch.
import fs from 'node:fs';
import path from 'node:path';
import { git } from './run-git.js';
import { declaredSubmodules } from './repo.js';
import { aheadBehind } from './status.js';
import { writingIndex } from './index-queue.js';

function isInitialized(dir) {
  return fs.existsSync(path.join(dir, '.git'));
}

// The branch a submodule follows on its remote: its configured branch, else the branch it is on,
// else the remote's default branch.
async function trackedBranch(dir, opts, configuredBranch) {
  if (configuredBranch && configuredBranch !== '.') return configuredBranch;
  const current = await git(['branch', '--show-current'], { ...opts, cwd: dir });
  if (current.ok && current.stdout.trim()) return current.stdout.trim();
  const head = await git(['symbolic-ref', '--quiet', '--short', 'refs/remotes/origin/HEAD'], { ...opts, cwd: dir });
  return head.ok ? head.stdout.trim().replace(/^origin\//, '') : null;
}

export function classify({ initialized, dirty, ahead, behind }) {
  if (!initialized) return 'uninitialized';
  if (dirty) return 'dirty';
  if (ahead > 0 && behind > 0) return 'diverged';
  if (ahead > 0) return 'ahead';
  if (behind > 0) return 'behind';
  return 'clean';
}

async function describe(opts, sub) {
  const { dir } = sub;
  const info = { name: sub.name, path: sub.path, url: sub.url, branch: sub.branch || undefined, ahead: 0, behind: 0 };
  if (!isInitialized(dir)) return { ...info, status: 'uninitialized' };
  const st = await git(['status', '--porcelain=v1', '-z'], { ...opts, cwd: dir });
  const dirty = !st.ok || st.stdout !== '';
  const branch = await trackedBranch(dir, opts, sub.branch);
  const counts = branch ? await aheadBehind(dir, opts, `refs/remotes/origin/${branch}`) : { ahead: 0, behind: 0 };
  return { ...info, ahead: counts.ahead, behind: counts.behind, status: classify({ initialized: true, dirty, ...counts }) };
}

export async function listSubmodules(config, root, opts) {
  const subs = await declaredSubmodules(config, root);
  return Promise.all(subs.map((s) => describe(opts, s)));
}

// pull / push / fetch inside one submodule, against the branch it follows.
export async function submoduleAction(action, sub, opts, env) {
  const cwd = sub.dir;
  if (action === 'fetch') return git(['fetch', 'origin'], { ...opts, cwd });
  const branch = await trackedBranch(cwd, opts, sub.branch);
  if (action === 'pull') {
    const args = ['pull', '--no-rebase', '--no-edit', 'origin'];
    if (branch) args.push(branch);
    return writingIndex(cwd, () => git(args, { ...opts, cwd, env }));
  }
  // A submodule is usually on a detached HEAD: push HEAD to the branch it follows. The user's own
  // push runs the submodule's hooks, as git does.
  const args = ['push', 'origin'];
  if (branch) args.push(`HEAD:refs/heads/${branch}`);
  return git(args, { ...opts, cwd, hooks: true });
}

function joined(results) {
  return {
    ok: results.every((r) => r.ok),
    code: results.find((r) => !r.ok)?.code ?? 0,
    stdout: results.map((r) => r.stdout).join(''),
    stderr: results.map((r) => r.stderr).join(''),
  };
}

// Clones and checks out the given declared submodules (and theirs), each at the commit the
// working copy records: --checkout, so that no `submodule.<name>.update` command of the
// repository's configuration runs. `fileAllowed(sub)` tells which may be cloned over file://.
export async function initSubmodules(root, subs, opts, fileAllowed) {
  const groups = [
    { allowFile: true, paths: subs.filter(fileAllowed).map((s) => s.path) },
    { allowFile: false, paths: subs.filter((s) => !fileAllowed(s)).map((s) => s.path) },
  ].filter((g) => g.paths.length > 0);
  return writingIndex(root, async () => {
    const results = [];
    for (const { allowFile, paths } of groups) {
      const args = ['submodule', 'update', '--init', '--recursive', '--checkout', '--', ...paths];
      results.push(await git(args, { ...opts, cwd: root, allowFile }));
    }
    return joined(results);
  });
}
