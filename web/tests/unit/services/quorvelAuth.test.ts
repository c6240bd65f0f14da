import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordingFetch } from './recordingFetch';
import { fakeService, type FakeService } from './fakeService';
import { useAccountsStore } from '../../../services/stores/accounts';
import { AUTH_STORAGE_KEYS, useQuorvelAuthStore } from '../../../services/stores/quorvelAuth';
import { registerProviders } from '../../../app/start/providers';

const NOW = Date.parse('2026-02-01T00:00:00.000Z');
const USER = { id: 'u0', displayName: 'Stored', email: 's@example.com', metadata: { github_login: 'octo' } };
let svc: FakeService;
let fetch: RecordingFetch;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'], now: NOW });
  setActivePinia(createPinia());
  registerProviders();
  svc = fakeService();
  fetch = installRecordingFetch(svc.handler);
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function storeSession(expiresAt: number | null) {
  svc.settings.set(AUTH_STORAGE_KEYS.ACCESS_TOKEN, JSON.stringify('old-token'));
  svc.settings.set(AUTH_STORAGE_KEYS.USER, JSON.stringify(USER));
  svc.settings.set(AUTH_STORAGE_KEYS.EXPIRES_AT, JSON.stringify(expiresAt));
}

function linkWithoutRegistering() {
  svc.credentials.set('row', {
    id: 'row',
    provider: 'github',
    provider_user_id: '1',
    provider_username: 'octo',
    provider_account_type: 'user',
    access_token: 'gh-1',
    created_at: '2026-01-01T00:00:00.000Z',
    updated_at: '2026-01-01T00:00:00.000Z',
  });
}

const registrations = () => fetch.requests.filter((r) => r.url.endsWith('/auth/github-register'));

type Session = 'none' | 'valid' | 'expired' | 'no expiry';
type Case = [name: string, session: Session, githubToken: boolean, registerOk: boolean, registers: number, token: string | null];
const cases: Case[] = [
  ['nothing stored, no GitHub account: stays signed out', 'none', false, true, 0, null],
  ['nothing stored, GitHub account: auto-connects', 'none', true, true, 1, 'q-token'],
  ['nothing stored, auto-connect fails: stays signed out', 'none', true, false, 1, null],
  ['valid session: kept as it is', 'valid', true, true, 0, 'old-token'],
  ['expired session with GitHub account: renewed', 'expired', true, true, 1, 'q-token'],
  ['expired session, renewal fails: signed out', 'expired', true, false, 1, null],
  ['expired session without GitHub account: signed out', 'expired', false, true, 0, null],
  ['session without expiry counts as expired', 'no expiry', true, true, 1, 'q-token'],
];

describe('start-up decisions', () => {
  it.each(cases)('%s', async (_name, session, githubToken, registerOk, registers, token) => {
    if (session === 'valid') storeSession(NOW + 60_000);
    if (session === 'expired') storeSession(NOW - 1);
    if (session === 'no expiry') storeSession(null);
    if (!registerOk) svc.register = { status: 401, body: { error: 'Invalid GitHub token' } };
    if (githubToken) linkWithoutRegistering();
    await useAccountsStore().init();
    fetch.requests.length = 0;
    const auth = useQuorvelAuthStore();

    await auth.init();

    expect(registrations()).toHaveLength(registers);
    if (registers) expect(registrations()[0]!.body).toEqual({ githubToken: 'gh-1' });
    expect(auth.accessToken).toBe(token);
    expect(auth.isAuthenticated).toBe(token !== null);
    expect(auth.isInitialized).toBe(true);
    const stored = svc.settings.get(AUTH_STORAGE_KEYS.ACCESS_TOKEN);
    expect(stored === undefined ? null : JSON.parse(stored!)).toBe(token);
    // A failed auto-connect keeps its text; a failed renewal ends in a sign-out, which clears it.
    if (!registerOk && session === 'none') expect(auth.error).toBe('Invalid GitHub token');
  });

  it('a second init does nothing', async () => {
    const auth = useQuorvelAuthStore();
    await auth.init();
    const count = fetch.requests.length;
    await auth.init();
    expect(fetch.requests.length).toBe(count);
  });

  it('a failed read of the stored session leaves the store empty', async () => {
    storeSession(NOW + 60_000);
    fetch.reply(() => ({ status: 500, body: { error: 'db down' } }));
    const auth = useQuorvelAuthStore();
    await auth.init();
    expect([auth.accessToken, auth.user, auth.isInitialized]).toEqual([null, null, true]);
  });
});

describe('registerWithGitHub', () => {
  it('stores the session with its lifetime, seven days when none is announced', async () => {
    const auth = useQuorvelAuthStore();
    svc.register = { body: { success: true, accessToken: 'a', user: USER } };
    await auth.registerWithGitHub('gh');
    expect(auth.expiresAt).toBe(NOW + 604800_000);
    expect(auth.githubLogin).toBe('octo');
    expect(auth.isExpired).toBe(false);
    expect(Object.fromEntries([...svc.settings].map(([k, v]) => [k, JSON.parse(v!)]))).toEqual({
      'quorvel.accessToken': 'a',
      'quorvel.user': USER,
      'quorvel.expiresAt': NOW + 604800_000,
    });
    const req = registrations()[0]!;
    expect(req.headers).toEqual({ 'content-type': 'application/json' });
  });

  const failures: [string, () => void, string][] = [
    ['error status with text', () => (svc.register = { status: 400, body: { error: 'Token revoked' } }), 'Token revoked'],
    ['error status without text', () => (svc.register = { status: 500, text: 'x' }), 'Failed to register with Quorvel'],
    ['success false with text', () => (svc.register = { body: { success: false, error: 'No such user' } }), 'No such user'],
    ['success false without text', () => (svc.register = { body: { success: false } }), 'Registration failed'],
    [
      'a throw that is no error object',
      () =>
        fetch.reply(() => {
          throw 'offline';
        }),
      'Failed to register',
    ],
  ];
  it.each(failures)('%s', async (_name, arrange, text) => {
    const auth = useQuorvelAuthStore();
    arrange();
    await expect(auth.registerWithGitHub('gh')).rejects.toBeDefined();
    expect([auth.error, auth.isLoading, auth.accessToken]).toEqual([text, false, null]);
  });

  it('signOut clears memory and the three keys', async () => {
    const auth = useQuorvelAuthStore();
    await auth.registerWithGitHub('gh');
    await auth.signOut();
    expect([auth.accessToken, auth.user, auth.expiresAt, auth.error]).toEqual([null, null, null, null]);
    expect(svc.settings.size).toBe(0);
  });
});
