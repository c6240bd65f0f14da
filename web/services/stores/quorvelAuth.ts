// The session with the product's own service, obtained with the first linked user's GitHub token.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { registerGitHubToken, type QuorvelUser } from '../clients/productService';
import { messageOf } from '../errors';
import { deleteSettings, getSetting, setSettings } from '../settings';

/** What this store reads of the linked accounts. */
export interface LinkedAccounts {
  accounts: readonly unknown[];
  userAccounts: readonly { login: string; token: string }[];
}

let linkedAccounts: () => LinkedAccounts = () => ({ accounts: [], userAccounts: [] });

/** Set at start-up: the accounts store's linked accounts. */
export function provideLinkedAccounts(source: () => LinkedAccounts): void {
  linkedAccounts = source;
}

const TAG = '[QuorvelAuth]';
const DEFAULT_SESSION_SECONDS = 604800;

export const AUTH_STORAGE_KEYS = {
  ACCESS_TOKEN: 'quorvel.accessToken',
  USER: 'quorvel.user',
  EXPIRES_AT: 'quorvel.expiresAt',
} as const;

export type { QuorvelUser };

export const useQuorvelAuthStore = defineStore('quorvelAuth', () => {
  const accessToken = ref<string | null>(null);
  const user = ref<QuorvelUser | null>(null);
  const expiresAt = ref<number | null>(null);
  const isLoading = ref(false);
  const error = ref<string | null>(null);
  const isInitialized = ref(false);

  const isAuthenticated = computed(() => !!accessToken.value && !!user.value);
  const isExpired = computed(() => expiresAt.value === null || Date.now() > expiresAt.value);
  const githubLogin = computed(() => user.value?.metadata?.github_login ?? null);

  async function loadSession(): Promise<void> {
    try {
      const [token, storedUser, expiry] = await Promise.all([
        getSetting<string>(AUTH_STORAGE_KEYS.ACCESS_TOKEN),
        getSetting<QuorvelUser>(AUTH_STORAGE_KEYS.USER),
        getSetting<number | null>(AUTH_STORAGE_KEYS.EXPIRES_AT),
      ]);
      if (token && storedUser) {
        accessToken.value = token;
        user.value = storedUser;
        expiresAt.value = typeof expiry === 'number' ? expiry : null;
        console.log(`${TAG} Loaded session for:`, storedUser.displayName || storedUser.email);
      }
    } catch (err) {
      console.error(`${TAG} Failed to load from storage:`, err);
    }
  }

  async function saveSession(): Promise<void> {
    if (!accessToken.value || !user.value) return;
    try {
      await setSettings({
        [AUTH_STORAGE_KEYS.ACCESS_TOKEN]: accessToken.value,
        [AUTH_STORAGE_KEYS.USER]: user.value,
        [AUTH_STORAGE_KEYS.EXPIRES_AT]: expiresAt.value,
      });
    } catch (err) {
      console.error(`${TAG} Failed to save to storage:`, err);
    }
  }

  // The failure's text when the keys could not be deleted, else null.
  async function clearStorage(): Promise<string | null> {
    try {
      await deleteSettings(Object.values(AUTH_STORAGE_KEYS));
      return null;
    } catch (err) {
      console.error(`${TAG} Failed to clear storage:`, err);
      return messageOf(err, 'Failed to clear storage');
    }
  }

  function clearMemory(): void {
    accessToken.value = null;
    user.value = null;
    expiresAt.value = null;
  }

  async function registerWithGitHub(githubToken: string): Promise<void> {
    isLoading.value = true;
    error.value = null;
    console.log(`${TAG} Registering with GitHub token...`);
    try {
      const answer = await registerGitHubToken(githubToken);
      accessToken.value = answer.accessToken ?? null;
      user.value = answer.user ?? null;
      expiresAt.value = Date.now() + (answer.accessTokenExpiresIn ?? DEFAULT_SESSION_SECONDS) * 1000;
      await saveSession();
      console.log(`${TAG} Registered successfully:`, user.value?.displayName);
    } catch (err) {
      error.value = messageOf(err, 'Failed to register');
      console.error(`${TAG} Registration error:`, err);
      throw err;
    } finally {
      isLoading.value = false;
    }
  }

  // Never fails: a session whose keys could not be deleted is answered with the failure's text
  // (null when they were), for a view that has to tell the user the session would come back.
  async function signOut(): Promise<string | null> {
    console.log(`${TAG} Signing out...`);
    clearMemory();
    error.value = null;
    const storageFailure = await clearStorage();
    console.log(`${TAG} Signed out`);
    return storageFailure;
  }

  function firstUserToken(): string | null {
    try {
      const accounts = linkedAccounts();
      const first = accounts.userAccounts[0];
      console.log(`${TAG} Accounts loaded:`, accounts.accounts.length, 'user accounts:', accounts.userAccounts.length);
      console.log(`${TAG} User account:`, first?.login, 'has token:', !!first?.token);
      return first?.token || null;
    } catch (err) {
      console.error(`${TAG} Failed to load accounts store:`, err);
      return null;
    }
  }

  async function init(): Promise<void> {
    console.log(`${TAG} init() called, isInitialized:`, isInitialized.value);
    if (isInitialized.value) return;
    await loadSession();
    console.log(`${TAG} Storage loaded, isAuth:`, isAuthenticated.value, 'isExpired:', isExpired.value);
    const githubToken = firstUserToken();

    if (isAuthenticated.value && isExpired.value) {
      if (githubToken) {
        console.log(`${TAG} Session expired, attempting auto-refresh...`);
        console.log(`${TAG} Found GitHub token, re-authenticating...`);
        clearMemory();
        await clearStorage();
        try {
          await registerWithGitHub(githubToken);
          console.log(`${TAG} Auto-refresh successful`);
        } catch (err) {
          console.error(`${TAG} Auto-refresh failed:`, err);
          await signOut();
        }
      } else {
        console.log(`${TAG} No GitHub token available, signing out`);
        await signOut();
      }
    } else if (!isAuthenticated.value && githubToken) {
      console.log(`${TAG} No session but GitHub account found, auto-connecting...`);
      try {
        await registerWithGitHub(githubToken);
        console.log(`${TAG} Auto-connect successful`);
      } catch (err) {
        console.error(`${TAG} Auto-connect failed:`, err);
      }
    }

    isInitialized.value = true;
    console.log(`${TAG} Initialized, authenticated:`, isAuthenticated.value);
  }

  return {
    accessToken,
    user,
    expiresAt,
    isLoading,
    error,
    isInitialized,
    isAuthenticated,
    isExpired,
    githubLogin,
    init,
    registerWithGitHub,
    signOut,
  };
});
