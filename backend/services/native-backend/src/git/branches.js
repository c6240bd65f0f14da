// The branches of a working copy, and switching the working copy to one of them.
import { HttpError } from '../shared/paths.js';
import { git } from './run-git.js';
import { outcome } from './answers.js';

// Short names of the refs below `prefix`, without the symbolic <remote>/HEAD.
export async function refNames(cwd, opts, prefix) {
  const res = await git(['for-each-ref', '--format=%(refname:short)', prefix], { ...opts, cwd });
  if (!res.ok) return [];
  return res.stdout.split('\n').filter((n) => n && !n.endsWith('/HEAD'));
}

async function refExists(cwd, opts, ref) {
  return (await git(['show-ref', '--verify', '--quiet', ref], { ...opts, cwd })).ok;
}

// "origin/feature/x" → { remote: "origin", name: "feature/x" }: the longest remote that prefixes it.
async function splitRemoteBranch(cwd, opts, remoteBranch) {
  const res = await git(['remote'], { ...opts, cwd });
  const remotes = res.ok ? res.stdout.split('\n').filter(Boolean) : [];
  const remote = remotes
    .filter((r) => remoteBranch.startsWith(`${r}/`) && remoteBranch.length > r.length + 1)
    .sort((a, b) => b.length - a.length)[0];
  return remote ? { remote, name: remoteBranch.slice(remote.length + 1) } : null;
}

/**
 * Switches the working copy to a local branch, or to the local branch that tracks a remote one
 * (made when it does not exist yet). git itself refuses when local changes would be overwritten;
 * that refusal is the answer's `error`. An unknown branch is a 404.
 */
export async function switchBranch(cwd, opts, branch, { remote = false } = {}) {
  let args;
  if (!remote) {
    if (!(await refExists(cwd, opts, `refs/heads/${branch}`))) throw new HttpError(404, `No such branch: ${branch}`);
    args = ['switch', '--no-guess', branch];
  } else {
    const parts = (await refExists(cwd, opts, `refs/remotes/${branch}`)) ? await splitRemoteBranch(cwd, opts, branch) : null;
    if (!parts) throw new HttpError(404, `No such remote branch: ${branch}`);
    args = (await refExists(cwd, opts, `refs/heads/${parts.name}`))
      ? ['switch', '--no-guess', parts.name]
      : ['switch', '--no-guess', '--create', parts.name, '--track', `refs/remotes/${branch}`];
  }
  const res = await git(args, { ...opts, cwd });
  const current = await git(['branch', '--show-current'], { ...opts, cwd });
  return outcome(res, { current: current.ok ? current.stdout.trim() || null : null });
}
