// Entries of the top bar's repository menu, derived from the stores without any component.
import type { Account, LocalRepositoryRecord } from '../services';
import type { OwnerEntry, RepositoryEntry } from '../app/stores/selectionTypes';
import { LOCAL_OWNER } from '../app/stores/global';
import { codeHostCloneUrl, codeHostSshUrl, codeHostWebUrl } from './codeHost';
import type { GitHubRepository } from './stores/repositoryTypes';

export const LOCAL_PATH_PREFIX = 'local:';
// The owner id that recent-list entries of local folders carry.
export const RECENT_LOCAL_OWNER_ID = 'local';

export type IsCloned = (entry: RepositoryEntry) => boolean;

export function ownerEntryFromAccount(account: Account): OwnerEntry {
  return {
    id: account.id,
    login: account.login,
    name: account.name || account.login,
    avatarUrl: account.avatarUrl,
    type: account.type,
  };
}

export function entryFromRepository(
  repo: GitHubRepository,
  environmentId: string | undefined,
  ownerId?: string,
): RepositoryEntry {
  const entry: RepositoryEntry = {
    path: repo.fullName,
    name: repo.name,
    isGitRepo: true,
    remoteUrl: repo.cloneUrl,
    hasUnpushedChanges: false,
    environmentId,
    isShared: repo.isShared,
    isPrivate: repo.private,
    isFork: repo.fork,
    isArchived: repo.archived,
  };
  if (ownerId !== undefined) entry.ownerId = ownerId;
  return entry;
}

export function entryFromLocalFolder(folder: LocalRepositoryRecord): RepositoryEntry {
  return {
    path: LOCAL_PATH_PREFIX + folder.path,
    name: folder.name,
    isGitRepo: folder.isGitRepo,
    remoteUrl: folder.remoteUrl,
    hasUnpushedChanges: false,
    ownerId: LOCAL_OWNER.id,
    environmentId: folder.id,
  };
}

export const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name);

// Cloned entries first, the others after them, each in their order.
export function clonedFirst(entries: RepositoryEntry[], isCloned: IsCloned): RepositoryEntry[] {
  return [...entries.filter(isCloned), ...entries.filter((e) => !isCloned(e))];
}

export const displayedRepositories = clonedFirst;

export type OwnerKind = 'none' | 'all' | 'local' | 'account';

export function ownerKindOf(owner: OwnerEntry | null): OwnerKind {
  if (!owner) return 'none';
  if (owner.id === LOCAL_OWNER.id) return 'local';
  return owner.type === 'all' ? 'all' : 'account';
}

export interface OwnedAndShared {
  ownedRepos: RepositoryEntry[];
  sharedRepos: RepositoryEntry[];
}

function splitShared(entries: RepositoryEntry[], isCloned: IsCloned): OwnedAndShared {
  return {
    ownedRepos: clonedFirst(
      entries.filter((e) => !e.isShared),
      isCloned,
    ),
    sharedRepos: clonedFirst(
      entries.filter((e) => e.isShared),
      isCloned,
    ),
  };
}

// The single-owner form: empty unless an account is the owner.
export function singleOwnerLists(entries: RepositoryEntry[], owner: OwnerEntry | null, isCloned: IsCloned): OwnedAndShared {
  if (ownerKindOf(owner) !== 'account') return { ownedRepos: [], sharedRepos: [] };
  return splitShared(entries, isCloned);
}

export interface OwnerGroup extends OwnedAndShared {
  owner: { id: string; name: string; avatarUrl?: string };
}

// All Owners: one group per listing account, sorted by the owner's name. Local folders are
// listed in their own section of the menu, so they form no group here.
export function repositoriesByOwner(entries: RepositoryEntry[], accounts: Account[], isCloned: IsCloned): OwnerGroup[] {
  const byOwner = new Map<string, RepositoryEntry[]>();
  for (const entry of entries) {
    if (entry.ownerId === LOCAL_OWNER.id) continue;
    const id = entry.ownerId ?? 'unknown';
    if (!byOwner.has(id)) byOwner.set(id, []);
    byOwner.get(id)!.push(entry);
  }
  const groups = [...byOwner].map(([id, list]): OwnerGroup => {
    const account = accounts.find((a) => a.id === id);
    return {
      owner: { id, name: account?.name || account?.login || 'Unknown', avatarUrl: account?.avatarUrl },
      ...splitShared(list, isCloned),
    };
  });
  return groups.sort((a, b) => a.owner.name.localeCompare(b.owner.name));
}

export const isLocalFolderEntry = (entry: Pick<RepositoryEntry, 'path' | 'ownerId'>) =>
  entry.path.startsWith(LOCAL_PATH_PREFIX) && (entry.ownerId === RECENT_LOCAL_OWNER_ID || entry.ownerId === LOCAL_OWNER.id);

// A repository made from an entry alone, for a full name that neither store knows.
export function repositoryFromEntry(entry: RepositoryEntry, ownerAvatarUrl: string | undefined): GitHubRepository {
  const fullName = entry.path;
  return {
    id: fullName,
    fullName,
    name: entry.name,
    private: entry.isPrivate ?? false,
    fork: entry.isFork ?? false,
    archived: entry.isArchived ?? false,
    cloneUrl: entry.remoteUrl || codeHostCloneUrl(fullName),
    sshUrl: codeHostSshUrl(fullName),
    htmlUrl: codeHostWebUrl(fullName),
    defaultBranch: 'main',
    owner: { login: fullName.split('/')[0] ?? '', avatarUrl: ownerAvatarUrl ?? '', type: 'User' },
    updatedAt: new Date().toISOString(),
    isShared: entry.isShared ?? false,
  };
}
