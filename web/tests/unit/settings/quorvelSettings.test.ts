import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import QuorvelSettings from '../../../settings/QuorvelSettings.vue';
import { useQuorvelAuthStore, type QuorvelUser } from '../../../services';
import { bodyText, buttonNamed, click, mountPage, settle, useSettingsTimers } from './mountPage';
import { linkCredential, settingsFake, type SettingsFake } from './settingsFake';

const notified = vi.hoisted(() => [] as string[]);
vi.mock('../../../workspace/notify', () => ({ notifyFailure: (message: string) => notified.push(message) }));

let fake: SettingsFake;

const serverRow = () => document.querySelector('[data-test="server-status"]')!.textContent!.replace(/\s+/g, ' ');
const serverError = () => document.querySelector('[data-test="server-error"]')?.textContent?.trim() ?? null;

beforeEach(() => {
  useSettingsTimers();
  fake = settingsFake();
  notified.length = 0;
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  fake.routes.set('GET /health', { body: { status: 'ok' } });
  // The top bar has loaded the stored session by the time the page is shown.
  useQuorvelAuthStore().isInitialized = true;
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

function signIn(user: Partial<QuorvelUser>): void {
  const auth = useQuorvelAuthStore();
  auth.accessToken = 'q-token';
  auth.user = { id: 'u-1', ...user };
}

describe('the server check', () => {
  it('shows "Connected" for a service that answers', async () => {
    const page = await mountPage(QuorvelSettings, fake);
    expect(serverRow()).toContain('Connected');
    expect(serverRow()).toContain('http://localhost:4446');
    expect(serverError()).toBeNull();
    page.unmount();
  });

  it('shows "Connection failed" with "Server returned 503", and checks again on request', async () => {
    fake.routes.set('GET /health', { status: 503, body: { error: 'maintenance' } });
    const page = await mountPage(QuorvelSettings, fake);
    expect(serverRow()).toContain('Connection failed');
    expect(serverError()).toBe('Server returned 503');

    fake.routes.set('GET /health', { body: { status: 'ok' } });
    await click(document.querySelector('[data-test="check-connection"]')!);
    expect(serverRow()).toContain('Connected');
    expect(serverError()).toBeNull();
    page.unmount();
  });

  it("gives up after 5000 ms with the platform's time-out text", async () => {
    // The platform's time-out signal, on the test's clock.
    const timeouts: number[] = [];
    vi.spyOn(AbortSignal, 'timeout').mockImplementation((ms: number) => {
      timeouts.push(ms);
      const controller = new AbortController();
      setTimeout(() => controller.abort(new DOMException('signal timed out', 'TimeoutError')), ms);
      return controller.signal;
    });
    fake.routes.set('GET /health', ({ init }) => {
      const signal = init.signal!;
      return new Promise((_, reject) => signal.addEventListener('abort', () => reject(signal.reason)));
    });
    const page = await mountPage(QuorvelSettings, fake);
    expect(serverRow()).toContain('Checking...');
    await vi.advanceTimersByTimeAsync(4999);
    expect(serverRow()).toContain('Checking...');
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(timeouts).toEqual([5000]);
    expect(serverRow()).toContain('Connection failed');
    expect(serverError()).toBe('signal timed out');
    page.unmount();
  });
});

describe('the product account', () => {
  it.each([
    [
      'with a GitHub login',
      { email: 'a@example.test', metadata: { github_login: 'alice' }, createdAt: '2026-01-05T12:00:00Z' },
      '@alice',
      'January 5, 2026',
    ],
    [
      'without a GitHub login',
      { email: 'a@example.test', metadata: null, createdAt: '2026-03-14T12:00:00Z' },
      'a@example.test',
      'March 14, 2026',
    ],
    ['without a creation time', { email: 'a@example.test', metadata: { github_login: 'alice' } }, '@alice', '-'],
  ])('signed in %s', async (_name, user, handle, since) => {
    signIn(user);
    const page = await mountPage(QuorvelSettings, fake);
    expect(page.get('[data-test="product-handle"]').text()).toBe(handle);
    expect(page.get('[data-test="member-since"]').text()).toBe(since);
    expect(page.get('[data-test="product-id"]').text()).toBe('u-1');
    expect(bodyText()).toContain('Shared With Me');
    page.unmount();
  });

  it('says so when the stored session could not be deleted, and is signed out all the same', async () => {
    signIn({ displayName: 'Alice' });
    const page = await mountPage(QuorvelSettings, fake);
    fake.failing.add('DELETE FROM settings');
    await click(buttonNamed('Sign Out of Quorvel'));
    expect(notified).toEqual(['Could not delete the stored Quorvel session: database is locked']);
    expect(page.find('[data-test="product-signed-out"]').exists()).toBe(true);
    expect(bodyText()).not.toContain('Shared With Me');
    page.unmount();
  });

  it('signs out quietly when the keys are deleted', async () => {
    signIn({ displayName: 'Alice' });
    fake.settings.set('quorvel.accessToken', '"q-token"');
    const page = await mountPage(QuorvelSettings, fake);
    await click(buttonNamed('Sign Out of Quorvel'));
    expect(notified).toEqual([]);
    expect(fake.settings.has('quorvel.accessToken')).toBe(false);
    page.unmount();
  });
});

describe('auto-connect', () => {
  beforeEach(() => linkCredential(fake, 5001, 'alice', 'user', 'alice-token'));

  it("stops connecting after a failure and shows the store's error; the next showing tries again", async () => {
    fake.routes.set('POST /auth/github-register', { status: 401, body: { success: false, error: 'Invalid GitHub token' } });
    const first = await mountPage(QuorvelSettings, fake);
    expect(bodyText()).not.toContain('Connecting to Quorvel...');
    expect(first.get('[data-test="product-connect-error"]').text()).toBe('Invalid GitHub token');
    expect(notified).toEqual(['Invalid GitHub token']);
    first.unmount();

    fake.routes.set('POST /auth/github-register', {
      body: { success: true, accessToken: 'q', user: { id: 'u-9', displayName: 'Alice', metadata: { github_login: 'alice' } } },
    });
    const second = await mountPage(QuorvelSettings, fake);
    expect(second.get('[data-test="product-handle"]').text()).toBe('@alice');
    expect(fake.calls().filter((c) => c === 'POST /auth/github-register')).toHaveLength(2);
    second.unmount();
  });

  it('waits for the stored session before deciding, and then registers nothing', async () => {
    const auth = useQuorvelAuthStore();
    auth.isInitialized = false;
    const page = await mountPage(QuorvelSettings, fake);
    expect(bodyText()).toContain('Connecting to Quorvel...');
    signIn({ displayName: 'Alice' });
    auth.isInitialized = true;
    await settle();
    expect(fake.calls()).not.toContain('POST /auth/github-register');
    expect(page.find('[data-test="product-account"]').exists()).toBe(true);
    page.unmount();
  });

  it('offers to link an account when none is linked', async () => {
    fake.credentials.clear();
    const page = await mountPage(QuorvelSettings, fake);
    expect(bodyText()).toMatch(/Not connected to Quorvel\s*Sign in with GitHub to connect your Quorvel account/);
    expect(buttonNamed('Add GitHub Account')).toBeTruthy();
    expect(fake.calls()).not.toContain('POST /auth/github-register');
    page.unmount();
  });
});
