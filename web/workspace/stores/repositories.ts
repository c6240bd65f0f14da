// The code host's repositories of the linked accounts, fetched through the service and cached locally.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import {
  listGitHubRepos,
  listRepositoryRecords,
  messageOf,
  saveRepositoryRecords,
  useAccountsStore,
  type CachedRepository,
} from '../../services';
import { fromCachedRepository, sameLogin, toCachedRepository, type GitHubRepository } from './repositoryTypes';

const TAG = '[RepositoriesStore]';
export const REPOSITORY_CACHE_TTL_MS = 300_000;

export type { GitHubRepository } from './repositoryTypes';

// Keeps the entries already present and adds those whose id is new, after them.
function appendNew(present: GitHubRepository[], incoming: GitHubRepository[]): GitHubRepository[] {
  const known = new Set(present.map((r) => r.id));
  return [...present, ...incoming.filter((r) => !known.has(r.id))];
}

const updatedTime = (repo: GitHubRepository) => {
  const time = Date.parse(repo.updatedAt);
  return Number.isNaN(time) ? 0 : time;
};

export const useRepositoriesStore = defineStore('repositories', () => {
  const repositories = ref<GitHubRepository[]>([]);
  const isLoading = ref(false);
  const error = ref<string | null>(null);
  const lastSyncedAt = ref<Date | null>(null);
  const isInitialized = ref(false);

  const sortedRepos = computed(() => [...repositories.value].sort((a, b) => updatedTime(b) - updatedTime(a)));

  function cacheIsStale(): boolean {
    return lastSyncedAt.value === null || Date.now() - lastSyncedAt.value.getTime() > REPOSITORY_CACHE_TTL_MS;
  }
  // Follows lastSyncedAt; fetchRepos asks the clock itself at each call.
  const isCacheStale = computed(cacheIsStale);

  function init(): void {
    isInitialized.value = true;
  }

  function place(list: GitHubRepository[], append: boolean): void {
    repositories.value = append ? appendNew(repositories.value, list) : list;
  }

  async function loadCachedRows(login: string): Promise<CachedRepository[]> {
    try {
      return await listRepositoryRecords(login);
    } catch (err) {
      console.error(`${TAG} Failed to read cached repositories:`, err);
      return [];
    }
  }

  async function loadFromCache(accountId: string, append = false): Promise<boolean> {
    const account = useAccountsStore().allOwners.find((a) => a.id === accountId);
    if (!account) {
      console.warn(`${TAG} Owner not found for cache load:`, accountId);
      return false;
    }
    const rows = await loadCachedRows(account.login);
    if (rows.length === 0) return false;
    place(
      rows.map((row) => fromCachedRepository(row, account.login)),
      append,
    );
    lastSyncedAt.value = rows[0]!.syncedAt instanceof Date ? rows[0]!.syncedAt : null;
    return true;
  }

  async function saveToCache(list: GitHubRepository[]): Promise<void> {
    const now = new Date();
    try {
      await saveRepositoryRecords(list.map((repo) => toCachedRepository(repo, now)));
    } catch (err) {
      console.error(`${TAG} Failed to cache repositories:`, err);
    }
  }

  async function fetchRepos(accountId: string, force = false, append = false): Promise<void> {
    const accounts = useAccountsStore();
    const token = accounts.getToken(accountId);
    if (!token) {
      error.value = 'No token found for this account';
      return;
    }
    const account = accounts.allOwners.find((a) => a.id === accountId)!;
    if (!force && (await loadFromCache(accountId, append)) && !cacheIsStale()) return;

    isLoading.value = true;
    error.value = null;
    try {
      const answer = await listGitHubRepos(token, { owner: account.login, ownerType: account.type });
      const list = (answer as unknown as GitHubRepository[]).map((repo) => ({
        ...repo,
        isShared: !sameLogin(repo.owner.login, account.login),
      }));
      place(list, append);
      lastSyncedAt.value = new Date();
      await saveToCache(list);
    } catch (err) {
      error.value = messageOf(err, 'Failed to fetch repositories');
      console.error(`${TAG} Failed to fetch repositories:`, err);
      if (await loadFromCache(accountId, append)) error.value = null;
    } finally {
      isLoading.value = false;
    }
  }

  return {
    repositories,
    isLoading,
    error,
    lastSyncedAt,
    sortedRepos,
    isCacheStale,
    isInitialized,
    init,
    fetchRepos,
    loadFromCache,
  };
});
