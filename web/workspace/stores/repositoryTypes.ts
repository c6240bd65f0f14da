// A repository as the code host's listing returns it, and its row in the repository cache.
import type { CachedRepository } from '../../services';

export interface RepositoryOwner {
  login: string;
  avatarUrl: string;
  type: string;
}

export interface GitHubRepository {
  id: number | string;
  name: string;
  fullName: string;
  private: boolean;
  fork: boolean;
  archived: boolean;
  description?: string | null;
  cloneUrl: string;
  sshUrl: string;
  htmlUrl: string;
  defaultBranch: string;
  owner: RepositoryOwner;
  updatedAt: string;
  language?: string | null;
  // Set by the store: the owner is not the account whose list the repository came from.
  isShared: boolean;
}

export const sameLogin = (a: string, b: string): boolean => a.toLowerCase() === b.toLowerCase();

export type UnsyncedRepositoryRow = Omit<CachedRepository, 'syncedAt'>;

export function toCachedRepository(repo: GitHubRepository, now: Date): UnsyncedRepositoryRow {
  return {
    id: repo.id,
    nodeId: String(repo.id),
    name: repo.name,
    fullName: repo.fullName,
    ownerLogin: repo.owner.login,
    ownerAvatarUrl: repo.owner.avatarUrl || undefined,
    ownerType: repo.owner.type,
    private: !!repo.private,
    fork: !!repo.fork,
    description: repo.description ?? undefined,
    cloneUrl: repo.cloneUrl,
    sshUrl: repo.sshUrl,
    htmlUrl: repo.htmlUrl,
    defaultBranch: repo.defaultBranch,
    language: repo.language ?? undefined,
    archived: !!repo.archived,
    disabled: false,
    createdAt: now,
    updatedAt: new Date(repo.updatedAt),
    isShared: !!repo.isShared,
  };
}

function isoText(value: unknown): string {
  const date = value instanceof Date ? value : new Date(String(value));
  return Number.isNaN(date.getTime()) ? '' : date.toISOString();
}

// `isShared` is worked out again by the caller against the listing account's login.
export function fromCachedRepository(row: CachedRepository, accountLogin: string): GitHubRepository {
  return {
    id: row.id,
    name: row.name,
    fullName: row.fullName,
    private: row.private,
    fork: row.fork,
    archived: row.archived,
    description: row.description,
    cloneUrl: row.cloneUrl,
    sshUrl: row.sshUrl,
    htmlUrl: row.htmlUrl,
    defaultBranch: row.defaultBranch,
    owner: { login: row.ownerLogin, avatarUrl: row.ownerAvatarUrl ?? '', type: row.ownerType },
    updatedAt: isoText(row.updatedAt),
    language: row.language,
    isShared: !sameLogin(row.ownerLogin, accountLogin),
  };
}
