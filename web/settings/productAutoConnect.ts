// Connecting the product account with the first linked GitHub user, when the page finds it signed out.
import { computed, ref, watch } from 'vue';
import { messageOf, useAccountsStore, useQuorvelAuthStore } from '../services';
import { notifyFailure } from '../workspace/notify';

const TAG = '[QuorvelSettings]';

export function useProductAutoConnect() {
  const accounts = useAccountsStore();
  const auth = useQuorvelAuthStore();
  const hasUserAccount = computed(() => accounts.userAccounts.length > 0);
  // The failure of this showing's attempt; the next showing tries again.
  const failure = ref<string | null>(null);

  // The top bar loads the stored session at start; deciding before that would register again over it.
  function sessionLoaded(): Promise<void> {
    if (auth.isInitialized) return Promise.resolve();
    return new Promise((resolve) => {
      const stop = watch(
        () => auth.isInitialized,
        (initialized) => {
          if (!initialized) return;
          stop();
          resolve();
        },
      );
    });
  }

  async function autoConnect(): Promise<void> {
    await accounts.init();
    await sessionLoaded();
    if (auth.isAuthenticated || !hasUserAccount.value) return;
    const token = accounts.userAccounts[0]?.token;
    if (!token) return;
    console.log(`${TAG} Auto-connecting to Quorvel...`);
    try {
      await auth.registerWithGitHub(token);
      console.log(`${TAG} Auto-connect successful`);
    } catch (err) {
      console.warn(`${TAG} Auto-connect failed:`, err);
      failure.value = auth.error ?? messageOf(err, 'Failed to register');
      notifyFailure(failure.value);
    }
  }

  return { hasUserAccount, failure, autoConnect };
}
