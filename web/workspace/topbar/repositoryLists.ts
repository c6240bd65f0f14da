// Filling the global store's owner and repository lists.
import { listLocalRepositoryRecords } from '../../services';
import { ALL_OWNERS, LOCAL_OWNER } from '../../app/stores/global';
import type { RepositoryEntry } from '../../app/stores/selectionTypes';
import { byName, entryFromLocalFolder, entryFromRepository, ownerEntryFromAccount } from '../repositoryEntries';
import { sameLogin } from '../stores/repositoryTypes';
import { TAG, type TopBarContext } from './context';

// Imported folders are local folders while they have no remote.
export async function loadLocalFolders(ctx: TopBarContext): Promise<void> {
  try {
    const records = await listLocalRepositoryRecords();
    ctx.state.localFolders = records.filter((r) => !r.remoteUrl);
  } catch (err) {
    console.error(`${TAG} Failed to load local repositories:`, err);
  }
}

export function syncOwnersToGlobalStore(ctx: TopBarContext): void {
  const owners = ctx.accounts.allOwners.map(ownerEntryFromAccount);
  if (ctx.state.localFolders.length > 0) owners.push({ ...LOCAL_OWNER });
  ctx.global.availableOwners = owners;
}

const environmentIdOf = (ctx: TopBarContext, fullName: string) => ctx.environments.getEnvironmentByRepo(fullName)?.id;

// The single-owner form: the store's repositories, newest update first, without an owner id.
const singleOwnerEntries = (ctx: TopBarContext): RepositoryEntry[] =>
  ctx.repositories.sortedRepos.map((repo) => entryFromRepository(repo, environmentIdOf(ctx, repo.fullName)));

export function syncReposToGlobalStore(ctx: TopBarContext): void {
  ctx.global.availableRepositories = singleOwnerEntries(ctx);
}

// The owner the lists are for: the one chosen, else, during start-up, the one kept from the last run.
export const selectedOwnerId = (ctx: TopBarContext): string | null =>
  ctx.global.currentOwner?.id ?? ctx.global._persistedOwnerId ?? null;

export const isFillingRepositories = (ctx: TopBarContext) => ctx.state.repositoryLoads > 0;

export const localFolderEntries = (ctx: TopBarContext): RepositoryEntry[] => ctx.state.localFolders.map(entryFromLocalFolder);

// Entries of the repositories the store holds, as listed under one account in the All Owners form.
function accountEntries(ctx: TopBarContext, accountId: string, onlyOwnLogin?: string): RepositoryEntry[] {
  return ctx.repositories.sortedRepos
    .filter((repo) => onlyOwnLogin === undefined || sameLogin(repo.owner.login, onlyOwnLogin))
    .map((repo) => entryFromRepository(repo, environmentIdOf(ctx, repo.fullName), accountId));
}

/**
 * The list becomes what `fill` makes (nothing for null), unless another owner has been chosen while it
 * was being made: a late answer never shows under the wrong owner. While it runs, the store's changes
 * do not overwrite the list.
 */
export async function fillRepositories(
  ctx: TopBarContext,
  ownerId: string,
  fill: () => Promise<RepositoryEntry[] | null>,
): Promise<void> {
  ctx.state.repositoryLoads++;
  try {
    const entries = await fill();
    if (entries && selectedOwnerId(ctx) === ownerId) ctx.global.availableRepositories = entries;
  } finally {
    ctx.state.repositoryLoads--;
  }
}

// Fetches one account's repositories (cache first). False when neither the cache nor the code host
// gave a list (no token, nothing cached and the request failed): the store still holds what it had,
// which may be another account's list.
export async function fetchAccountRepositories(ctx: TopBarContext, accountId: string): Promise<boolean> {
  const before = ctx.repositories.repositories;
  await ctx.repositories.fetchRepos(accountId);
  return ctx.repositories.repositories !== before;
}

// Every account's repositories, fetched (cache first), shared ones included, sorted by name. An account
// whose fetch gave nothing keeps the entries the menu already showed for it.
export function fetchAllAccountRepositories(ctx: TopBarContext): Promise<void> {
  const shown = ctx.global.availableRepositories;
  return fillRepositories(ctx, ALL_OWNERS.id, async () => {
    const entries: RepositoryEntry[] = [];
    for (const account of ctx.accounts.allOwners) {
      let fetched = false;
      try {
        fetched = await fetchAccountRepositories(ctx, account.id);
      } catch (err) {
        console.error(`${TAG} Failed to fetch repositories for`, account.login, err);
      }
      if (fetched) entries.push(...accountEntries(ctx, account.id));
      else entries.push(...shown.filter((e) => e.ownerId === account.id));
    }
    return entries.sort(byName);
  });
}

// Start-up with All Owners: the local folders and every account's cached repositories of its own login.
export function loadAllOwnersFromCache(ctx: TopBarContext): Promise<void> {
  return fillRepositories(ctx, ALL_OWNERS.id, async () => {
    const entries = localFolderEntries(ctx);
    let first = true;
    for (const account of ctx.accounts.allOwners) {
      await ctx.repositories.loadFromCache(account.id, !first);
      first = false;
      entries.push(...accountEntries(ctx, account.id, account.login));
    }
    return entries.sort(byName);
  });
}

// One account's (or the Local pseudo-owner's) repositories: from the cache first, else the code host.
export function fetchOwnerRepositories(ctx: TopBarContext, ownerId: string): Promise<void> {
  return fillRepositories(ctx, ownerId, async () =>
    (await fetchAccountRepositories(ctx, ownerId)) ? singleOwnerEntries(ctx) : null,
  );
}

// Start-up with one owner: the local folders of the Local pseudo-owner, else the account's cached list.
export function loadOwnerFromCache(ctx: TopBarContext, ownerId: string): Promise<void> {
  return fillRepositories(ctx, ownerId, async () => {
    if (ownerId === LOCAL_OWNER.id) return localFolderEntries(ctx);
    await ctx.repositories.loadFromCache(ownerId);
    return singleOwnerEntries(ctx);
  });
}
