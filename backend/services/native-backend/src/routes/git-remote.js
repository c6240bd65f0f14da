// Git against remotes: clone, pull, push, fetch, branches and switching them, the origin address and
// batch status.
import fs from 'node:fs';
import path from 'node:path';
import { bearerCheck } from '../shared/auth.js';
import { HttpError, projectRoot } from '../shared/paths.js';
import { git } from '../git/run-git.js';
import { existingProjectRoot, gitOptions } from '../git/repo.js';
import { optionalBranch, remoteName, remoteUrl } from '../git/validate.js';
import { aheadBehind, readRemoteUrl } from '../git/status.js';
import { identityEnv } from '../git/identity.js';
import { rememberToken, tokenFor } from '../git/credentials.js';
import { batchStatus } from '../git/batch-status.js';
import { refNames, switchBranch } from '../git/branches.js';
import { gitFailure, outcome } from '../git/answers.js';
import { writingIndex } from '../git/index-queue.js';

const MAX_BATCH = 500;

function isEmptyDir(dir) {
  return fs.readdirSync(dir).length === 0;
}

export function register(app, { config, db, tokens }) {
  app.addHook('onRequest', bearerCheck(tokens));
  const opts = gitOptions(config);
  const credential = async (req, cwd, remote = 'origin') =>
    tokenFor(req.params.p, req, { db, remoteUrl: await readRemoteUrl(cwd, opts, remote) });

  app.post('/git/:p/clone', async (req, reply) => {
    const body = req.body || {};
    const url = remoteUrl(body.url);
    const branch = optionalBranch(body.branch);
    const token = typeof body.token === 'string' && body.token !== '' ? body.token : undefined;
    const dest = projectRoot(config, req.params.p);
    // The environment's folder may already exist, empty, because its container was made first.
    if (fs.existsSync(dest) && !isEmptyDir(dest)) {
      throw new HttpError(409, 'The environment folder is not empty');
    }
    fs.mkdirSync(path.dirname(dest), { recursive: true });
    const args = ['clone'];
    if (branch) args.push('--branch', branch);
    args.push('--', url, dest);
    const res = await git(args, { ...opts, cwd: path.dirname(dest), token });
    if (!res.ok) {
      // Leave the folder as the container had it: empty, ready for another attempt.
      if (fs.existsSync(dest)) {
        for (const entry of fs.readdirSync(dest)) fs.rmSync(path.join(dest, entry), { recursive: true, force: true });
      }
      return gitFailure(reply, res);
    }
    rememberToken(req.params.p, token);
    return outcome(res);
  });

  app.get('/git/:p/branches', async (req, reply) => {
    const cwd = existingProjectRoot(config, req.params.p);
    const current = await git(['branch', '--show-current'], { ...opts, cwd });
    if (!current.ok) return gitFailure(reply, current);
    const { ahead, behind } = await aheadBehind(cwd, opts);
    return {
      local: await refNames(cwd, opts, 'refs/heads'),
      remote: await refNames(cwd, opts, 'refs/remotes'),
      current: current.stdout.trim() || null,
      ahead,
      behind,
    };
  });

  // {branch} of refs/heads, or {branch: "<remote>/<name>", remote: true}: the working copy moves to it.
  app.post('/git/:p/switch', async (req) => {
    const body = req.body || {};
    const branch = optionalBranch(body.branch);
    if (!branch) throw new HttpError(400, 'branch is required');
    const cwd = existingProjectRoot(config, req.params.p);
    return switchBranch(cwd, opts, branch, { remote: body.remote === true });
  });

  app.post('/git/:p/pull', async (req) => {
    const body = req.body || {};
    const remote = remoteName(body.remote);
    const branch = optionalBranch(body.branch);
    const cwd = existingProjectRoot(config, req.params.p);
    const args = ['pull', '--no-rebase', '--no-edit'];
    if (body.autostash === true) args.push('--autostash');
    args.push(remote);
    if (branch) args.push(branch);
    const env = await identityEnv(cwd, opts);
    const token = await credential(req, cwd, remote);
    const res = await writingIndex(cwd, () => git(args, { ...opts, cwd, env, token }));
    // git counts a pull whose autostash came back with conflicts as done; the working copy says otherwise.
    const conflict = /Applying autostash resulted in conflicts\.[^]*/.exec(res.stderr);
    if (res.ok && conflict) return { success: false, error: conflict[0].trim(), stderr: res.stderr };
    return outcome(res);
  });

  app.post('/git/:p/push', async (req) => {
    const body = req.body || {};
    const remote = remoteName(body.remote);
    const branch = optionalBranch(body.branch) || 'HEAD';
    const cwd = existingProjectRoot(config, req.params.p);
    // -u so that a first push (after publishing) also gives the branch its upstream.
    // The user's own push runs the repository's hooks, as git does.
    return outcome(
      await git(['push', '-u', remote, branch], { ...opts, cwd, hooks: true, token: await credential(req, cwd, remote) }),
    );
  });

  app.post('/git/:p/fetch', async (req, reply) => {
    const cwd = existingProjectRoot(config, req.params.p);
    const res = await git(['fetch', '--all', '--prune'], { ...opts, cwd, token: await credential(req, cwd) });
    return res.ok ? outcome(res) : gitFailure(reply, res);
  });

  app.post('/git/:p/remote', async (req, reply) => {
    const body = req.body || {};
    const name = remoteName(body.name);
    const url = remoteUrl(body.url);
    const cwd = existingProjectRoot(config, req.params.p);
    const exists = (await git(['remote', 'get-url', name], { ...opts, cwd })).ok;
    // Adding a remote that exists replaces its address.
    const args = exists ? ['remote', 'set-url', name, url] : ['remote', 'add', name, url];
    const res = await git(args, { ...opts, cwd });
    return res.ok ? outcome(res) : gitFailure(reply, res);
  });

  app.post('/git/batch-status', async (req) => {
    const ids = (req.body || {}).projectIds;
    if (!Array.isArray(ids)) throw new HttpError(400, 'projectIds must be a list');
    if (ids.length > MAX_BATCH) throw new HttpError(400, `At most ${MAX_BATCH} projects per request`);
    return { statuses: await batchStatus(config, opts, ids) };
  });
}
