// The remote repositories of every linked account, as the repositories page lists and refreshes them.
import { computed, watch } from 'vue';
import { useAccountsStore, type Account } from '../services';
import { sameLogin } from '../workspace/stores/repositoryTypes';
import { useRepositoriesStore, type GitHubRepository } from '../workspace/stores/repositories';

const TAG = '[RepositoriesSettings]';

export interface AccountRepositories {
  account: Account;
  repositories: GitHubRepository[];
}

export function useRemoteRepositories() {
  const accounts = useAccountsStore();
  const repositories = useRepositoriesStore();

  // An organisation lists what the organisation owns, not what its user owns.
  const byAccount = computed<AccountRepositories[]>(() =>
    accounts.accounts.map((account) => ({
      account,
      repositories: repositories.repositories.filter((repo) => sameLogin(repo.owner.login, account.login)),
    })),
  );
  const total = computed(() => repositories.repositories.length);

  // Logged when the lists change, not at every render.
  watch(
    byAccount,
    (groups) => {
      for (const { account, repositories: list } of groups) {
        console.log(`${TAG} Account ${account.login}: ${list.length} repos (total: ${total.value})`);
      }
    },
    { immediate: true },
  );

  return { byAccount, total };
}

// The cached lists of every account: the first replaces the store's list, the others are added to it.
export async function loadCachedRepositories(): Promise<void> {
  const repositories = useRepositoriesStore();
  for (const [index, account] of useAccountsStore().accounts.entries()) {
    await repositories.loadFromCache(account.id, index > 0);
  }
}

// Fresh lists from the code host, one account after another. The store keeps a fetch's failure in its
// `error`, so every account is asked; a failure that still reaches here ends the round.
export async function refreshRemoteRepositories(): Promise<void> {
  const repositories = useRepositoriesStore();
  try {
    for (const [index, account] of useAccountsStore().accounts.entries()) {
      await repositories.fetchRepos(account.id, true, index > 0);
    }
  } catch (err) {
    console.error(`${TAG} Failed to refresh repos:`, err);
  }
}
