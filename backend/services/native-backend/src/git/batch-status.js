// The summary the top bar shows per project: uncommitted, unpushed and unpulled changes.
import fs from 'node:fs';
import path from 'node:path';
import { isProjectId, projectRoot } from '../shared/paths.js';
import { git } from './run-git.js';
import { aheadBehind } from './status.js';

const NOT_A_REPO = {
  isGitRepo: false,
  hasUncommittedChanges: false,
  hasUnpushedChanges: false,
  unpushedCount: 0,
  hasUnpulledChanges: false,
  unpulledCount: 0,
};

export async function projectSummary(config, opts, projectId) {
  if (!isProjectId(projectId)) return { ...NOT_A_REPO };
  let cwd;
  try {
    cwd = projectRoot(config, projectId);
  } catch {
    return { ...NOT_A_REPO };
  }
  if (!fs.existsSync(path.join(cwd, '.git'))) return { ...NOT_A_REPO };
  const st = await git(['status', '--porcelain=v1', '-z'], { ...opts, cwd });
  if (!st.ok) return { ...NOT_A_REPO };
  const { ahead, behind } = await aheadBehind(cwd, opts);
  return {
    isGitRepo: true,
    hasUncommittedChanges: st.stdout !== '',
    hasUnpushedChanges: ahead > 0,
    unpushedCount: ahead,
    hasUnpulledChanges: behind > 0,
    unpulledCount: behind,
  };
}

export async function batchStatus(config, opts, projectIds) {
  const unique = [...new Set(projectIds.filter((id) => typeof id === 'string'))];
  const entries = await Promise.all(unique.map(async (id) => [id, await projectSummary(config, opts, id)]));
  return Object.fromEntries(entries);
}
