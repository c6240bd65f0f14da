import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordingFetch } from '../../../tests/unit/services/recordingFetch';
import { installFakeWebSocket, setNativeMode } from '../testing/fakeWebSocket';

vi.mock('../../../services', async () => await import('../../host/testing/memorySettings'));

const NOW = 1_700_000_000_000;
const MINUTE = 60_000;
const user = { id: '1', login: 'octo', name: 'Octo', type: 'user' as const, token: 'gh-user', endpoint: 'github.com' };
const org = { ...user, id: '2', login: 'acme', type: 'organization' as const, token: 'gh-org' };

let fetch: RecordingFetch;
let logs: string[];

// A page load: fresh modules (an empty service-access cache), a fresh store container.
async function page() {
  vi.resetModules();
  setActivePinia(createPinia());
  const token = await import('./terminalToken');
  const cache = await import('../../../services/terminalToken');
  const accounts = (await import('../../../services/stores/accounts')).useAccountsStore();
  const store = (await import('../terminalStore')).useTerminalStore();
  return { ensureTerminalToken: token.ensureTerminalToken, cache, accounts, store };
}

const tokenRequests = () => fetch.requests.filter((r) => r.url.endsWith('/terminal/token'));

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  localStorage.clear();
  logs = [];
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...a: unknown[]) => void logs.push(a.map(String).join(' ')));
  }
  fetch = installRecordingFetch((req) =>
    req.url.endsWith('/terminal/token')
      ? { body: { token: `new-${tokenRequests().length}`, expiresIn: 3600 } }
      : { body: { rows: [] } },
  );
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('ensureTerminalToken', () => {
  it('uses the service-access cache while it holds a token (31 s before its expiry)', async () => {
    const { ensureTerminalToken, cache } = await page();
    cache.setCachedTerminalToken('cached', 3600);
    vi.setSystemTime(NOW + (3600 - 30 - 31) * 1000);
    await expect(ensureTerminalToken()).resolves.toBe('cached');
    expect(tokenRequests()).toHaveLength(0);
  });

  it.each([
    ['6 minutes left: restored and used without a request', 6, 'stored', 0],
    ['4 minutes left: not restored, a new token is requested', 4, 'new-1', 1],
  ])('after a reload, %s', async (_name, minutesLeft, expected, requests) => {
    localStorage.setItem('quorvel-terminal-token', 'stored');
    localStorage.setItem('quorvel-terminal-token-expiry', String(NOW + minutesLeft * MINUTE));
    const { ensureTerminalToken, accounts, store } = await page();
    accounts.accounts = [org, user];
    await store.init();
    await expect(ensureTerminalToken()).resolves.toBe(expected);
    expect(tokenRequests()).toHaveLength(requests);
    if (requests) {
      expect(tokenRequests()[0]!.headers['x-github-token']).toBe('gh-user');
      expect(localStorage.getItem('quorvel-terminal-token')).toBe('new-1');
      expect(localStorage.getItem('quorvel-terminal-token-expiry')).toBe(String(NOW + 3600_000));
      expect(logs).toContain('[Terminal] Obtained new terminal token, expires in 3600 seconds');
      // Now in the service-access cache too.
      await ensureTerminalToken();
      expect(tokenRequests()).toHaveLength(1);
    } else {
      expect(logs).toContain('[Terminal] Restored token from localStorage');
    }
  });

  it('without a linked user fails with the sign-in text and asks for nothing', async () => {
    const { ensureTerminalToken, accounts } = await page();
    accounts.accounts = [org];
    await expect(ensureTerminalToken()).rejects.toThrow(new Error('Not authenticated - please sign in first'));
    expect(tokenRequests()).toHaveLength(0);
  });

  it('a failed request is logged and reported as an authentication failure', async () => {
    const { ensureTerminalToken, accounts } = await page();
    accounts.accounts = [user];
    fetch.reply(() => ({ status: 401, body: { error: 'Bad GitHub token' } }));
    await expect(ensureTerminalToken()).rejects.toThrow(new Error('Failed to authenticate for terminal access'));
    expect(logs).toContain('[Terminal] Failed to get terminal token: Error: Bad GitHub token');
  });

  it('a cloud connect without an account leaves the session in "error" with the sign-in text', async () => {
    installFakeWebSocket();
    setNativeMode(false);
    const { store } = await page();
    const { getConnection } = await import('./connectionRegistry');
    const session = store.createSession({ environmentId: 'env1' });
    const errors: string[] = [];
    const connection = getConnection(session.id, 'env1');
    connection.onError = (e) => errors.push(e);
    await expect(connection.connect()).rejects.toThrow('Not authenticated - please sign in first');
    expect(store.sessions[0]).toMatchObject({ state: 'error', error: 'Not authenticated - please sign in first' });
    expect(errors).toEqual(['Not authenticated - please sign in first']);
  });
});
