// GitHub calls through the workspace service, authenticated with a linked account's token.
import { jsonBody, query, serviceRequest } from '../api';

export interface GitHubOrg {
  id: number | string;
  login: string;
  name?: string | null;
  avatarUrl?: string | null;
}

// Repository list items; the repositories store reads the fields it needs.
export type GitHubRepo = Record<string, unknown> & { owner: { login: string } };

export interface GitHubProject {
  id: string;
  number: number;
  title: string;
  description?: string | null;
  closed: boolean;
  createdAt: string;
  [field: string]: unknown;
}

export interface CreateRepoFields {
  name: string;
  description?: string;
  private: boolean;
  org?: string;
}

export function listGitHubOrgs(token: string) {
  return serviceRequest<GitHubOrg[]>('/github/orgs', {}, token);
}

export function listGitHubRepos(token: string, options: { owner?: string; ownerType?: string } = {}) {
  return serviceRequest<GitHubRepo[]>(
    `/github/repos${query({ owner: options.owner, owner_type: options.ownerType })}`,
    {},
    token,
  );
}

export function listGitHubProjects(token: string, owner: string, ownerType = 'user') {
  return serviceRequest<GitHubProject[]>(`/github/projects${query({ owner, owner_type: ownerType })}`, {}, token);
}

export function createGitHubRepo(token: string, fields: CreateRepoFields) {
  const body = { name: fields.name, description: fields.description, private: fields.private, org: fields.org };
  return serviceRequest<{ cloneUrl: string; htmlUrl: string }>('/github/repos', jsonBody('POST', body), token);
}
