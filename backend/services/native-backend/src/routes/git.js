// Local git of a working copy: status, diffs, history, staging and commits.
import { bearerCheck } from '../shared/auth.js';
import { HttpError } from '../shared/paths.js';
import { git } from '../git/run-git.js';
import { existingProjectRoot, gitOptions, workingCopy } from '../git/repo.js';
import { assertHash, relativePaths } from '../git/validate.js';
import { hasHead, readRemoteUrl, readStatus } from '../git/status.js';
import { refreshIndexIfStale } from '../git/index-refresh.js';
import { readCommitDiff, readCommitFiles, readLog, readWorkingDiff } from '../git/history.js';
import { identityEnv } from '../git/identity.js';
import { writingIndex } from '../git/index-queue.js';
import { gitFailure, limitParam, outcome } from '../git/answers.js';

function optionalPath(value) {
  if (value === undefined || value === '') return undefined;
  if (typeof value !== 'string') throw new HttpError(400, 'Invalid path');
  return value;
}

export function register(app, { config, tokens }) {
  app.addHook('onRequest', bearerCheck(tokens));
  const opts = gitOptions(config);

  app.get('/git/:p/status', async (req, reply) => {
    const cwd = await workingCopy(config, req.params.p, req.query.submodulePath);
    const [st, remoteUrl] = await Promise.all([readStatus(cwd, opts), readRemoteUrl(cwd, opts)]);
    if (!st.ok) return gitFailure(reply, st.res);
    void refreshIndexIfStale(cwd, opts);
    return { staged: st.staged, unstaged: st.unstaged, untracked: st.untracked, remoteUrl };
  });

  app.get('/git/:p/diff', async (req, reply) => {
    const cwd = await workingCopy(config, req.params.p, req.query.submodulePath);
    const file = optionalPath(req.query.file);
    const rel = file === undefined ? undefined : relativePaths([file], cwd)[0];
    const d = await readWorkingDiff(cwd, opts, rel);
    return d.ok ? { diff: d.diff } : gitFailure(reply, d.res);
  });

  app.get('/git/:p/log', async (req, reply) => {
    const cwd = existingProjectRoot(config, req.params.p);
    const log = await readLog(cwd, opts, limitParam(req.query.limit));
    return log.ok ? { commits: log.commits } : gitFailure(reply, log.res);
  });

  app.get('/git/:p/commit/:hash/files', async (req, reply) => {
    const hash = assertHash(req.params.hash);
    const cwd = existingProjectRoot(config, req.params.p);
    const r = await readCommitFiles(cwd, opts, hash);
    return r.ok ? { files: r.files } : gitFailure(reply, r.res);
  });

  app.get('/git/:p/commit/:hash/diff', async (req, reply) => {
    const hash = assertHash(req.params.hash);
    const cwd = existingProjectRoot(config, req.params.p);
    const file = optionalPath(req.query.path);
    const r = await readCommitDiff(cwd, opts, hash, file === undefined ? undefined : relativePaths([file], cwd)[0]);
    return r.ok ? { diff: r.diff } : gitFailure(reply, r.res);
  });

  app.post('/git/:p/stage', async (req, reply) => {
    const body = req.body || {};
    const cwd = await workingCopy(config, req.params.p, body.submodulePath);
    const files = relativePaths(body.files, cwd);
    const res = await writingIndex(cwd, () => git(['add', '-A', '--', ...files], { ...opts, cwd }));
    return res.ok ? outcome(res) : gitFailure(reply, res);
  });

  app.post('/git/:p/unstage', async (req, reply) => {
    const body = req.body || {};
    const cwd = await workingCopy(config, req.params.p, body.submodulePath);
    const files = relativePaths(body.files, cwd);
    const res = await writingIndex(cwd, async () => {
      // Before the first commit there is no HEAD to reset to: unstaging means leaving the index.
      const args = (await hasHead(cwd, opts))
        ? ['reset', '-q', 'HEAD', '--', ...files]
        : ['rm', '--cached', '-r', '-q', '--', ...files];
      return git(args, { ...opts, cwd });
    });
    return res.ok ? outcome(res) : gitFailure(reply, res);
  });

  app.post('/git/:p/commit', async (req) => {
    const body = req.body || {};
    if (typeof body.message !== 'string' || body.message.trim() === '') throw new HttpError(400, 'Commit message is required');
    const cwd = await workingCopy(config, req.params.p, body.submodulePath);
    const env = await identityEnv(cwd, opts);
    return writingIndex(cwd, async () => {
      // The user's own commit runs the repository's hooks, as git does.
      const res = await git(['commit', '-F', '-'], { ...opts, cwd, env, hooks: true, input: body.message });
      if (!res.ok) return outcome(res);
      const head = await git(['rev-parse', 'HEAD'], { ...opts, cwd });
      return outcome(res, { hash: head.stdout.trim() });
    });
  });
}
