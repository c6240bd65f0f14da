import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordingFetch } from './recordingFetch';

type Api = typeof import('../../../services/api');
type Accounts = typeof import('../../../services/stores/accounts');

let api: Api;
let cache: typeof import('../../../services/terminalToken');
let accounts: Accounts;
let fetch: RecordingFetch;

const user = { id: '1', login: 'octo', name: 'Octo', type: 'user' as const, token: 'gh-user', endpoint: 'github.com' };
const org = { ...user, id: '2', login: 'acme', type: 'organization' as const, token: 'gh-org' };

beforeEach(async () => {
  // A fresh token cache for every test.
  vi.resetModules();
  api = await import('../../../services/api');
  cache = await import('../../../services/terminalToken');
  accounts = await import('../../../services/stores/accounts');
  // As at start-up: the request helpers read the linked user's token through a provider.
  (await import('../../../app/start/providers')).registerProviders();
  setActivePinia(createPinia());
  fetch = installRecordingFetch();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('error texts of apiFetch and serviceRequest', () => {
  const cases: [string, { status: number; body?: unknown; text?: string }, string][] = [
    ['error only', { status: 400, body: { error: 'Bad path' } }, 'Bad path'],
    ['message only', { status: 404, body: { message: 'No such file' } }, 'No such file'],
    ['error wins over message', { status: 500, body: { error: 'E', message: 'M' } }, 'E'],
    ['empty object', { status: 500, body: {} }, 'Request failed'],
    ['plain text body', { status: 502, text: 'Bad gateway' }, 'Request failed'],
    ['empty body', { status: 503, text: '' }, 'Request failed'],
  ];
  it.each(cases)('%s', async (_name, reply, expected) => {
    fetch.reply(() => reply);
    await expect(api.apiFetch('/files/p/read?path=a')).rejects.toThrow(new Error(expected));
    await expect(api.serviceRequest('/containers/x')).rejects.toThrow(new Error(expected));
  });

  it('fails with the reading error when a success body is no JSON', async () => {
    fetch.reply(() => ({ status: 200, text: 'not json' }));
    await expect(api.serviceRequest('/containers/x')).rejects.toBeInstanceOf(SyntaxError);
  });

  it('passes a network failure on unchanged', async () => {
    fetch.reply(() => {
      throw new TypeError('Failed to fetch');
    });
    await expect(api.serviceRequest('/containers/x')).rejects.toThrow('Failed to fetch');
  });
});

describe('headers', () => {
  it('apiFetch without a linked user sends no Authorization and asks for no token', async () => {
    useAccounts().accounts = [org];
    await api.apiFetch('/git/p/status', { method: 'GET' });
    expect(fetch.requests).toHaveLength(1);
    expect(fetch.last().headers).toEqual({ 'content-type': 'application/json' });
  });

  it('apiFetch sends at once, within the call, when no token has to be obtained first', async () => {
    useAccounts().accounts = [org];
    const unlinked = api.apiFetch('/files/p/tree');
    expect(fetch.requests.map((r) => r.headers.authorization)).toEqual([undefined]);
    cache.setCachedTerminalToken('tt-cached', 3600);
    const cached = api.apiFetch('/git/p/status');
    expect(fetch.requests.map((r) => r.headers.authorization)).toEqual([undefined, 'Bearer tt-cached']);
    await Promise.all([unlinked, cached]);
  });

  it('apiFetch obtains a terminal token with the first user token and sends it as bearer', async () => {
    useAccounts().accounts = [org, user, { ...user, id: '3', token: 'gh-second' }];
    fetch.reply((req) =>
      req.url.endsWith('/terminal/token') ? { body: { token: 'tt-1', expiresIn: 3600 } } : { body: { ok: 1 } },
    );
    await expect(api.apiFetch('/files/p/read?path=a')).resolves.toEqual({ ok: 1 });
    const [tokenReq, call] = fetch.requests;
    expect(tokenReq).toMatchObject({ url: 'http://localhost:4446/terminal/token', method: 'POST', body: undefined });
    expect(tokenReq!.headers).toEqual({ 'content-type': 'application/json', 'x-github-token': 'gh-user' });
    expect(call!.headers).toEqual({ 'content-type': 'application/json', authorization: 'Bearer tt-1' });
  });

  it('a caller header of the same name wins; serviceRequest adds only the GitHub token', async () => {
    await api.serviceRequest('/github/orgs', { headers: { 'Content-Type': 'text/plain', 'X-Extra': '1' } }, 'gh-t');
    expect(fetch.last().headers).toEqual({ 'content-type': 'text/plain', 'x-extra': '1', 'x-github-token': 'gh-t' });
    await api.serviceRequest('/containers', { method: 'DELETE' });
    expect(fetch.last()).toMatchObject({ method: 'DELETE', headers: { 'content-type': 'application/json' } });
  });

  it('a path with its query is appended to the remote base outside the shell', async () => {
    await api.serviceRequest('/files/p/read?path=src%2Fa.ts');
    expect(fetch.last().url).toBe('http://localhost:4446/files/p/read?path=src%2Fa.ts');
  });
});

describe('terminal token', () => {
  const tokenCases: [string, number, number, boolean][] = [
    ['kept until 30 s before expiry', 3600, 3569_000, true],
    ['renewed 30 s before expiry', 3600, 3570_000, false],
    ['30 s or less is stored already expired', 30, 0, false],
    ['negative lifetimes too', 10, 0, false],
  ];
  it.each(tokenCases)('%s', async (_name, expiresIn, elapsedMs, cached) => {
    vi.useFakeTimers({ now: 1_000_000 });
    cache.setCachedTerminalToken('t', expiresIn);
    vi.setSystemTime(1_000_000 + elapsedMs);
    expect(cache.getCachedTerminalToken()).toBe(cached ? 't' : null);
  });

  it('an expired token makes the next apiFetch obtain a new one', async () => {
    useAccounts().accounts = [user];
    let n = 0;
    fetch.reply((req) => (req.url.endsWith('/terminal/token') ? { body: { token: `tt-${++n}`, expiresIn: 20 } } : { body: {} }));
    await api.apiFetch('/a');
    await api.apiFetch('/b');
    const bearers = fetch.requests.filter((r) => !r.url.endsWith('/terminal/token')).map((r) => r.headers.authorization);
    expect(bearers).toEqual(['Bearer tt-1', 'Bearer tt-2']);
  });

  it('a refused token is dropped and the call made once more with a new one; a second refusal is the answer', async () => {
    useAccounts().accounts = [user];
    let n = 0;
    fetch.reply((req) => {
      if (req.url.endsWith('/terminal/token')) return { body: { token: `tt-${++n}`, expiresIn: 3600 } };
      return req.headers.authorization === 'Bearer tt-2' && req.url.endsWith('/a')
        ? { body: { ok: 1 } }
        : { status: 401, body: { error: 'Invalid or expired token' } };
    });
    await expect(api.apiFetch('/a', jsonBodyOf({ x: 1 }))).resolves.toEqual({ ok: 1 });
    const calls = fetch.requests.filter((r) => r.url.endsWith('/a'));
    expect(calls.map((r) => [r.headers.authorization, r.method, r.body])).toEqual([
      ['Bearer tt-1', 'POST', { x: 1 }],
      ['Bearer tt-2', 'POST', { x: 1 }],
    ]);
    // The new token is kept; a call it does not open either fails, after one more try.
    fetch.requests.length = 0;
    await expect(api.apiFetch('/b')).rejects.toThrow('Invalid or expired token');
    expect(fetch.requests.map((r) => [r.url.split('4446')[1], r.headers.authorization])).toEqual([
      ['/b', 'Bearer tt-2'],
      ['/terminal/token', undefined],
      ['/b', 'Bearer tt-3'],
    ]);
    // Without a token, a 401 is the service's answer: nothing is tried again.
    useAccounts().accounts = [org];
    cache.clearCachedTerminalToken();
    fetch.requests.length = 0;
    await expect(api.apiFetch('/c')).rejects.toThrow('Invalid or expired token');
    expect(fetch.requests).toHaveLength(1);
  });

  const failures: [string, { status: number; body?: unknown; text?: string }, string][] = [
    ['error text', { status: 401, body: { error: 'Bad GitHub token' } }, 'Bad GitHub token'],
    ['no error field', { status: 401, body: { message: 'x' } }, 'Failed to get auth token'],
    ['unreadable answer', { status: 500, text: '<html>' }, 'Auth failed'],
  ];
  it.each(failures)('a failed token request (%s) fails apiFetch without sending it', async (_n, reply, text) => {
    useAccounts().accounts = [user];
    fetch.reply(() => reply);
    await expect(api.apiFetch('/files/p/tree')).rejects.toThrow(new Error(text));
    expect(fetch.requests.map((r) => r.url)).toEqual(['http://localhost:4446/terminal/token']);
  });
});

const jsonBodyOf = (body: unknown) => ({ method: 'POST', body: JSON.stringify(body) });

function useAccounts() {
  return accounts.useAccountsStore();
}
