import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordingFetch } from './recordingFetch';
import { fakeService, type FakeService } from './fakeService';
import { useAccountsStore } from '../../../services/stores/accounts';
import { useQuorvelAuthStore } from '../../../services/stores/quorvelAuth';

let svc: FakeService;
let fetch: RecordingFetch;
let logs: unknown[][];

const octo = { id: 101, login: 'octo', name: 'Octo Cat', avatarUrl: 'https://a/101' };
const granted = (token: string, user = octo) => ({ body: { success: true, accessToken: token, user } });

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-02-01T00:00:00.000Z') });
  setActivePinia(createPinia());
  svc = fakeService();
  fetch = installRecordingFetch(svc.handler);
  logs = [];
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logs.push(args));
  }
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

// The views' poll chain: one poll per interval until an account, a failure or a stop.
async function drivePolls(store: ReturnType<typeof useAccountsStore>, maxPolls = 20) {
  const waits: number[] = [];
  for (let i = 0; i < maxPolls; i++) {
    const wait = store.getPollingInterval();
    waits.push(wait);
    await vi.advanceTimersByTimeAsync(wait);
    const account = await store.pollDeviceFlow();
    if (account) return { account, waits };
  }
  return { account: null, waits };
}

describe('device flow', () => {
  it('starts, honours slow-down up to 30 s, then links the user with its organisations', async () => {
    const store = useAccountsStore();
    svc.orgs = { body: [{ id: 7, login: 'acme', name: null, avatarUrl: 'https://a/7' }] };
    svc.pollAnswers = [
      { body: { success: false } },
      ...Array(6).fill({ body: { success: false, slowDown: true } }),
      granted('gh-1'),
    ];
    await expect(store.startGitHubAuth()).resolves.toEqual({
      userCode: 'ABCD-1234',
      verificationUri: 'https://github.com/login/device',
    });
    expect(store.deviceFlow).toMatchObject({ active: true, deviceCode: 'dev-1', interval: 5, expiresAt: Date.now() + 900_000 });

    const { account, waits } = await drivePolls(store);
    expect(waits).toEqual([5000, 5000, 10000, 15000, 20000, 25000, 30000, 30000]);
    expect(account).toEqual({
      id: '101',
      login: 'octo',
      name: 'Octo Cat',
      email: undefined,
      avatarUrl: 'https://a/101',
      type: 'user',
      token: 'gh-1',
      endpoint: 'github.com',
    });
    expect(store.accounts.map((a) => [a.login, a.type, a.token, a.name])).toEqual([
      ['octo', 'user', 'gh-1', 'Octo Cat'],
      ['acme', 'organization', 'gh-1', 'acme'],
    ]);
    expect(store.deviceFlow).toEqual({
      active: false,
      userCode: null,
      verificationUri: null,
      deviceCode: null,
      expiresAt: null,
      interval: 5,
    });
    const poll = fetch.requests.find((r) => r.url.endsWith('/auth/github/device/poll'))!;
    expect(poll).toMatchObject({ method: 'POST', body: { deviceCode: 'dev-1' } });
    // Registered with the product service; the session is in the settings table.
    expect(fetch.requests.find((r) => r.url.endsWith('/auth/github-register'))!.body).toEqual({ githubToken: 'gh-1' });
    expect(useQuorvelAuthStore().accessToken).toBe('q-token');
  });

  it('never logs the access token of the poll answer', async () => {
    const store = useAccountsStore();
    svc.pollAnswers = [granted('gh-secret-token')];
    await store.startGitHubAuth();
    await store.pollDeviceFlow();
    const apiResult = logs.find((args) => args[0] === '[AccountsStore] API result:')!;
    expect(apiResult[1]).toMatchObject({ success: true, accessToken: '[redacted]', user: { login: 'octo' } });
    expect(JSON.stringify(logs)).not.toContain('gh-secret-token');
  });

  it('a poll after expiry makes no request, resets the flow and fails', async () => {
    const store = useAccountsStore();
    svc.start = { body: { ...(svc.start.body as object), expiresIn: 10 } };
    await store.startGitHubAuth();
    vi.setSystemTime(Date.now() + 10_001);
    const before = fetch.requests.length;
    await expect(store.pollDeviceFlow()).rejects.toThrow('Device code expired. Please try again.');
    expect(fetch.requests.length).toBe(before);
    expect(store.deviceFlow.active).toBe(false);
  });

  const startFailures: [string, { status: number; body?: unknown; text?: string }, string][] = [
    ['with an error text', { status: 502, body: { error: 'Code host unreachable' } }, 'Code host unreachable'],
    ['without one', { status: 500, text: '' }, 'Request failed'],
  ];
  it.each(startFailures)('a failed start (%s) sets error and is raised', async (_n, reply, text) => {
    const store = useAccountsStore();
    svc.start = reply;
    await expect(store.startGitHubAuth()).rejects.toThrow(text);
    expect([store.error, store.isLoading, store.deviceFlow.active]).toEqual([text, false, false]);
  });

  it('a failed poll resets the flow and is raised; without a flow a poll gives null', async () => {
    const store = useAccountsStore();
    expect(await store.pollDeviceFlow()).toBeNull();
    await store.startGitHubAuth();
    svc.pollAnswers = [{ status: 400, body: { error: 'access_denied' } }];
    await expect(store.pollDeviceFlow()).rejects.toThrow('access_denied');
    expect(store.deviceFlow.active).toBe(false);
    expect(await store.pollDeviceFlow()).toBeNull();
  });

  it('cancel resets the flow and its interval', async () => {
    const store = useAccountsStore();
    svc.pollAnswers = [{ body: { slowDown: true } }];
    await store.startGitHubAuth();
    await store.pollDeviceFlow();
    expect(store.getPollingInterval()).toBe(10000);
    store.cancelDeviceFlow();
    expect([store.deviceFlow.active, store.getPollingInterval()]).toEqual([false, 5000]);
  });
});

describe('linking and removal', () => {
  it('links the user when organisations cannot be listed, and when registration fails', async () => {
    const store = useAccountsStore();
    svc.orgs = { status: 500, body: { error: 'rate limited' } };
    svc.register = { status: 503, body: {} };
    const account = await store.addGitHubAccount(octo, 'gh-1');
    expect(account.login).toBe('octo');
    expect(store.error).toBeNull();
    expect(logs.some((a) => a[0] === 'Failed to fetch orgs:')).toBe(true);
    expect(logs.some((a) => a[0] === '[AccountsStore] Quorvel registration failed (continuing anyway):')).toBe(true);
  });

  it('re-linking keeps the row id and creation time and replaces the token', async () => {
    const store = useAccountsStore();
    await store.addGitHubAccount(octo, 'gh-old');
    const [first] = [...svc.credentials.values()];
    vi.setSystemTime(Date.now() + 60_000);
    await store.addGitHubAccount({ ...octo, name: '' }, 'gh-new');
    expect(svc.credentials.size).toBe(1);
    const [second] = [...svc.credentials.values()];
    expect(second).toMatchObject({
      id: first!.id,
      created_at: first!.created_at,
      access_token: 'gh-new',
      provider_display_name: 'octo',
      provider: 'github',
      provider_account_type: 'user',
      provider_user_id: '101',
    });
    expect(second!.updated_at).not.toBe(first!.updated_at);
    expect(store.getToken('101')).toBe('gh-new');
    expect(store.getToken('nope')).toBeNull();
  });

  it('removing a user removes its organisations and, when no user is left, signs out', async () => {
    const store = useAccountsStore();
    const auth = useQuorvelAuthStore();
    svc.orgs = { body: [{ id: 7, login: 'acme' }] };
    await store.addGitHubAccount(octo, 'gh-1');
    // An organisation linked through another user's token, whose user row is gone already.
    svc.orgs = { body: [{ id: 8, login: 'other-org' }] };
    await store.addGitHubAccount({ id: 202, login: 'hubot' }, 'gh-2');
    await store.removeAccount('202');
    expect(store.accounts.map((a) => a.login)).toEqual(['octo', 'acme']);
    expect(auth.accessToken).toBe('q-token');

    svc.orgs = { body: [{ id: 9, login: 'kept-org' }] };
    await store.addGitHubAccount({ id: 303, login: 'temp' }, 'gh-3');
    svc.credentials.forEach((row, id) => row.provider_username === 'temp' && svc.credentials.delete(id));
    await store.removeAccount('101');
    expect(store.accounts.map((a) => [a.login, a.type])).toEqual([['kept-org', 'organization']]);
    expect(auth.accessToken).toBeNull();
    expect([...svc.settings.keys()]).toEqual([]);
    expect(logs.some((a) => a[0] === '[AccountsStore] No more user accounts, signing out of Quorvel')).toBe(true);
  });

  it('init loads once; a failed load keeps the previous list', async () => {
    const store = useAccountsStore();
    await store.addGitHubAccount(octo, 'gh-1');
    await store.init();
    await store.init();
    const loads = fetch.requests.filter((r) => (r.body as { sql?: string })?.sql === 'SELECT * FROM git_credentials');
    expect(loads).toHaveLength(2);
    fetch.reply(() => ({ status: 500, body: { error: 'db down' } }));
    await store.loadAccounts();
    expect(store.accounts).toHaveLength(1);
    expect(logs.some((a) => a[0] === '[AccountsStore] Failed to load from SQLite:')).toBe(true);
  });

  it('maps gitea accounts to their instance address', async () => {
    svc.credentials.set('g', {
      id: 'g',
      provider: 'gitea',
      provider_user_id: '5',
      provider_username: 'tea',
      provider_display_name: null,
      provider_account_type: 'user',
      access_token: 't',
      gitea_instance_url: 'https://tea.example',
      created_at: '2026-01-01T00:00:00.000Z',
      updated_at: '2026-01-01T00:00:00.000Z',
    });
    const store = useAccountsStore();
    await store.init();
    expect(store.accounts[0]).toMatchObject({ id: '5', name: 'tea', endpoint: 'https://tea.example' });
    expect(store.userAccounts).toHaveLength(1);
  });
});
