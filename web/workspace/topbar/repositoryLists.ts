// Filling the global store's owner and repository lists.
import { listLocalRepositoryRecords } from '../../services';
import { LOCAL_OWNER } from '../../app/stores/global';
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

const environmentIdOf = (ctx: TopBarContext, fullName: string) =>
  ctx.environments.getEnvironmentByRepo(fullName)?.id;

// The single-owner form: the store's repositories, newest update first, without an owner id.
export function syncReposToGlobalStore(ctx: TopBarContext): void {
  ctx.global.availableRepositories = ctx.repositories.sortedRepos.map((repo) =>
    entryFromRepository(repo, environmentIdOf(ctx, repo.fullName)),
  );
}

export const localFolderEntries = (ctx: TopBarContext): RepositoryEntry[] =>
  ctx.state.localFolders.map(entryFromLocalFolder);

// Entries of the repositories the store holds, as listed under one account in the All Owners form.
function accountEntries(ctx: TopBarContext, accountId: string, onlyOwnLogin?: string): RepositoryEntry[] {
  return ctx.repositories.sortedRepos
    .filter((repo) => onlyOwnLogin === undefined || sameLogin(repo.owner.login, onlyOwnLogin))
    .map((repo) => entryFromRepository(repo, environmentIdOf(ctx, repo.fullName), accountId));
}

// Runs `fill` with the bar's loading flag set, so that the store's changes do not overwrite the list.
async function whileLoading(ctx: TopBarContext, fill: () => Promise<RepositoryEntry[]>): Promise<void> {
  ctx.state.loadingRepositories = true;
  try {
    ctx.global.availableRepositories = await fill();
  } finally {
    ctx.state.loadingRepositories = false;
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
  return whileLoading(ctx, async () => {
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
  return whileLoading(ctx, async () => {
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
