// Clone, sync and remote operations of the top bar, the environment store and the publish dialog.
import { jsonBody, serviceRequest } from '../api';

export interface GitSyncResult {
  success: boolean;
  error?: string;
  stderr?: string;
}

export interface GitBranches {
  local: string[];
  remote: string[];
  current: string | null;
  ahead: number;
  behind: number;
}

export interface GitSwitchResult extends GitSyncResult {
  // The branch the working copy is on afterwards.
  current?: string | null;
}

export interface GitBatchStatus {
  isGitRepo: boolean;
  hasUncommittedChanges: boolean;
  hasUnpushedChanges: boolean;
  unpushedCount: number;
  hasUnpulledChanges: boolean;
  unpulledCount: number;
}

const base = (projectId: string) => `/git/${projectId}`;

export function cloneRepository(projectId: string, url: string, branch: string, token: string) {
  return serviceRequest(`${base(projectId)}/clone`, jsonBody('POST', { url, branch, token }));
}

export function getGitStatus(projectId: string) {
  return serviceRequest<{ remoteUrl?: string | null }>(`${base(projectId)}/status`);
}

export function getGitBranches(projectId: string) {
  return serviceRequest<GitBranches>(`${base(projectId)}/branches`);
}

// A remote branch ("origin/x") is switched to through the local branch that tracks it.
export function gitSwitchBranch(projectId: string, branch: string, remote = false) {
  return serviceRequest<GitSwitchResult>(`${base(projectId)}/switch`, jsonBody('POST', { branch, remote }));
}

export function gitPush(projectId: string, remote = 'origin', branch?: string) {
  return serviceRequest<GitSyncResult>(`${base(projectId)}/push`, jsonBody('POST', { remote, branch }));
}

export function gitPull(projectId: string, remote = 'origin', branch?: string) {
  return serviceRequest<GitSyncResult>(`${base(projectId)}/pull`, jsonBody('POST', { remote, branch }));
}

export function gitPullAutostash(projectId: string, remote = 'origin', branch?: string) {
  return serviceRequest<GitSyncResult>(`${base(projectId)}/pull`, jsonBody('POST', { remote, branch, autostash: true }));
}

export function gitFetch(projectId: string) {
  return serviceRequest(`${base(projectId)}/fetch`, { method: 'POST' });
}

export function addGitRemote(projectId: string, name: string, url: string) {
  return serviceRequest(`${base(projectId)}/remote`, jsonBody('POST', { name, url }));
}

export function getGitBatchStatus(projectIds: string[]) {
  return serviceRequest<{ statuses: Record<string, GitBatchStatus> }>('/git/batch-status', jsonBody('POST', { projectIds }));
}
