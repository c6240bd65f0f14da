// Linked GitHub accounts: users and the organisations they bring along, with device-flow sign-in.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { GITHUB_WEB_DOMAIN } from '../config';
import { messageOf } from '../errors';
import { pollGitHubDeviceFlow, startGitHubDeviceFlow, type DeviceFlowUser } from '../clients/deviceFlow';
import { listGitHubOrgs } from '../clients/github';
import type { Account, GitCredential } from '../records';

export type { Account } from '../records';
import {
  deleteCredentialRecord,
  findCredentialRecord,
  listCredentialRecords,
  saveCredentialRecord,
} from '../statements/credentials';
import { useQuorvelAuthStore } from './quorvelAuth';

const TAG = '[AccountsStore]';

export interface DeviceFlowState {
  active: boolean;
  userCode: string | null;
  verificationUri: string | null;
  deviceCode: string | null;
  expiresAt: number | null;
  interval: number;
}

function idleDeviceFlow(): DeviceFlowState {
  return { active: false, userCode: null, verificationUri: null, deviceCode: null, expiresAt: null, interval: 5 };
}

export function accountFromCredential(credential: GitCredential): Account {
  return {
    id: credential.providerUserId,
    login: credential.providerUsername,
    name: credential.providerDisplayName || credential.providerUsername,
    email: credential.providerEmail,
    avatarUrl: credential.providerAvatarUrl,
    type: credential.providerAccountType,
    token: credential.accessToken,
    endpoint: credential.provider === 'gitea' && credential.giteaInstanceUrl ? credential.giteaInstanceUrl : GITHUB_WEB_DOMAIN,
  };
}

// The poll answer as it may be logged: the token never reaches the console (and so the service log).
function redacted(answer: unknown): unknown {
  if (!answer || typeof answer !== 'object' || !('accessToken' in answer)) return answer;
  return { ...(answer as object), accessToken: '[redacted]' };
}

// Writes a GitHub user or organisation, keeping the row id and creation time of an earlier link.
async function saveGitHubIdentity(identity: DeviceFlowUser, type: 'user' | 'organization', token: string): Promise<void> {
  const providerUserId = String(identity.id);
  const existing = await findCredentialRecord('github', providerUserId);
  const now = new Date();
  await saveCredentialRecord({
    id: existing?.id ?? crypto.randomUUID(),
    provider: 'github',
    providerUserId,
    providerUsername: identity.login,
    providerDisplayName: identity.name || identity.login,
    providerAvatarUrl: identity.avatarUrl ?? undefined,
    providerAccountType: type,
    accessToken: token,
    createdAt: existing?.createdAt ?? now,
    updatedAt: now,
  });
}

export const useAccountsStore = defineStore('accounts', () => {
  const accounts = ref<Account[]>([]);
  const isLoading = ref(false);
  const error = ref<string | null>(null);
  const deviceFlow = ref<DeviceFlowState>(idleDeviceFlow());
  let loaded = false;

  const allOwners = computed(() => accounts.value);
  const userAccounts = computed(() => accounts.value.filter((a) => a.type === 'user'));

  async function loadAccounts(): Promise<void> {
    try {
      const records = await listCredentialRecords();
      accounts.value = records.map(accountFromCredential);
      console.log(`${TAG} Loaded ${accounts.value.length} accounts from SQLite`);
    } catch (err) {
      console.error(`${TAG} Failed to load from SQLite:`, err);
    }
  }

  async function init(): Promise<void> {
    if (loaded) return;
    await loadAccounts();
    loaded = true;
  }

  function cancelDeviceFlow(): void {
    deviceFlow.value = idleDeviceFlow();
  }

  async function startGitHubAuth(): Promise<{ userCode: string; verificationUri: string }> {
    isLoading.value = true;
    error.value = null;
    try {
      const answer = await startGitHubDeviceFlow();
      deviceFlow.value = {
        active: true,
        userCode: answer.userCode,
        verificationUri: answer.verificationUri,
        deviceCode: answer.deviceCode,
        expiresAt: Date.now() + answer.expiresIn * 1000,
        interval: answer.interval,
      };
      return { userCode: answer.userCode, verificationUri: answer.verificationUri };
    } catch (err) {
      error.value = messageOf(err, 'Failed to start GitHub auth');
      throw err;
    } finally {
      isLoading.value = false;
    }
  }

  async function pollDeviceFlow(): Promise<Account | null> {
    const flow = deviceFlow.value;
    console.log(`${TAG} pollDeviceFlow called, active:`, flow.active);
    if (!flow.active || !flow.deviceCode) {
      console.log(`${TAG} pollDeviceFlow - not active or no device code`);
      return null;
    }
    if (flow.expiresAt !== null && Date.now() > flow.expiresAt) {
      console.log(`${TAG} Device code expired`);
      cancelDeviceFlow();
      throw new Error('Device code expired. Please try again.');
    }
    try {
      console.log(`${TAG} Calling API pollGitHubDeviceFlow...`);
      const answer = await pollGitHubDeviceFlow(flow.deviceCode);
      console.log(`${TAG} API result:`, redacted(answer));
      if (answer.success && answer.accessToken && answer.user) {
        console.log(`${TAG} Got access token! Adding account...`);
        const account = await addGitHubAccount(answer.user, answer.accessToken);
        cancelDeviceFlow();
        return account;
      }
      if (answer.slowDown) {
        console.log(`${TAG} Slow down requested, increasing interval`);
        deviceFlow.value.interval = Math.min(deviceFlow.value.interval + 5, 30);
      }
      console.log(`${TAG} Still pending...`);
      return null;
    } catch (err) {
      cancelDeviceFlow();
      console.error(`${TAG} pollDeviceFlow error:`, err);
      throw err;
    }
  }

  function getPollingInterval(): number {
    return deviceFlow.value.interval * 1000;
  }

  async function addGitHubAccount(user: DeviceFlowUser, token: string): Promise<Account> {
    await saveGitHubIdentity(user, 'user', token);
    try {
      const orgs = await listGitHubOrgs(token);
      for (const org of orgs) await saveGitHubIdentity(org, 'organization', token);
    } catch (err) {
      console.warn('Failed to fetch orgs:', err);
    }
    try {
      await useQuorvelAuthStore().registerWithGitHub(token);
      console.log(`${TAG} Auto-registered with Quorvel`);
    } catch (err) {
      console.warn(`${TAG} Quorvel registration failed (continuing anyway):`, err);
    }
    await loadAccounts();
    const account = accounts.value.find((a) => a.id === String(user.id));
    if (!account) throw new Error('Account not found after save');
    return account;
  }

  // Unlinking a user also unlinks the organisations that came with its token.
  async function removeAccount(id: string): Promise<void> {
    const credential = await findCredentialRecord('github', id);
    if (credential) {
      await deleteCredentialRecord(credential.id);
      if (credential.providerAccountType === 'user') {
        const all = await listCredentialRecords();
        const orgs = all.filter(
          (c) => c.provider === 'github' && c.providerAccountType === 'organization' && c.accessToken === credential.accessToken,
        );
        for (const org of orgs) await deleteCredentialRecord(org.id);
      }
    }
    await loadAccounts();
    if (!accounts.value.some((a) => a.type === 'user')) {
      console.log(`${TAG} No more user accounts, signing out of Quorvel`);
      await useQuorvelAuthStore().signOut();
    }
  }

  function getToken(id: string): string | null {
    return accounts.value.find((a) => a.id === id)?.token ?? null;
  }

  return {
    accounts,
    isLoading,
    error,
    deviceFlow,
    allOwners,
    userAccounts,
    init,
    loadAccounts,
    startGitHubAuth,
    pollDeviceFlow,
    cancelDeviceFlow,
    getPollingInterval,
    addGitHubAccount,
    removeAccount,
    getToken,
  };
});
