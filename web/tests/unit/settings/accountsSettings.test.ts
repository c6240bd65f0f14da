import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import AccountsSettings from '../../../settings/AccountsSettings.vue';
import { useAccountsStore } from '../../../services';
import { bodyText, buttonNamed, click, mountPage, settle, useSettingsTimers } from './mountPage';
import { linkCredential, settingsFake, type SettingsFake } from './settingsFake';

let fake: SettingsFake;
const notified = vi.hoisted(() => [] as string[]);
vi.mock('../../../workspace/notify', () => ({ notifyFailure: (message: string) => notified.push(message) }));
let polls: number;

const USER = { id: 5001, login: 'alice', name: 'Alice Example', avatarUrl: '' };

beforeEach(() => {
  useSettingsTimers();
  fake = settingsFake();
  notified.length = 0;
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  polls = 0;
  fake.routes.set('POST /auth/github/device', {
    body: { userCode: 'BCDF-GHJK', verificationUri: 'http://localhost/device', deviceCode: 'd1', expiresIn: 900, interval: 5 },
  });
  fake.routes.set('GET /github/orgs', { body: [] });
  fake.routes.set('POST /auth/github-register', { body: { success: true, accessToken: 'q', user: { id: 'q1' } } });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

function answerPolls(...answers: object[]): void {
  fake.routes.set('POST /auth/github/device/poll', () => {
    polls++;
    const answer = answers.shift() ?? { success: false };
    return 'status' in answer ? (answer as { status: number; body: object }) : { body: answer };
  });
}

const signInOpen = () => document.querySelector('[data-test="accounts-sign-in-dialog"]') !== null;
const addButton = () => document.querySelector<HTMLButtonElement>('[data-test="add-github-account"]')!;
const rows = () => [...document.querySelectorAll('[data-account]')].map((r) => r.getAttribute('data-account'));

async function wait(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
  await settle();
}

describe('adding a GitHub account from the accounts page', () => {
  it('shows the code, polls one interval apart and closes the dialog on success', async () => {
    answerPolls({ success: false }, { success: true, accessToken: 'alice-token', user: USER });
    const page = await mountPage(AccountsSettings, fake);
    expect(bodyText()).toContain('No accounts connected');
    await click(addButton());
    expect(signInOpen()).toBe(true);
    expect(bodyText()).toMatch(/Enter this code at GitHub:\s*BCDF-GHJK/);
    expect(bodyText()).toContain('Waiting for authorization...');

    await wait(4999);
    expect(polls).toBe(0);
    await wait(6000);
    expect(polls).toBe(2);
    expect(signInOpen()).toBe(false);
    expect(rows()).toEqual(['alice']);
    expect(addButton().classList.contains('q-btn--loading')).toBe(false);
    page.unmount();
  });

  it.each([
    ['an expired code', { status: 400, body: { error: 'Device code expired' } }, 'Device code expired'],
    ['a failed poll', { status: 500, body: { error: 'Code host unreachable' } }, 'Code host unreachable'],
  ])('closes the dialog on %s, shows it, and lets the user start again', async (_name, failure, shown) => {
    answerPolls(failure);
    const page = await mountPage(AccountsSettings, fake);
    await click(addButton());
    await wait(5000);
    expect(signInOpen()).toBe(false);
    expect(notified).toEqual([shown]);
    await wait(30_000);
    expect(polls).toBe(1);

    answerPolls({ success: true, accessToken: 'alice-token', user: USER });
    await click(addButton());
    expect(signInOpen()).toBe(true);
    await wait(5000);
    expect(rows()).toEqual(['alice']);
    page.unmount();
  });

  it('polls no more after "Cancel" or after the page is left', async () => {
    answerPolls();
    const page = await mountPage(AccountsSettings, fake);
    await click(addButton());
    await click(buttonNamed('Cancel'));
    expect(signInOpen()).toBe(false);
    expect(useAccountsStore().deviceFlow.active).toBe(false);
    await wait(30_000);
    expect(polls).toBe(0);

    await click(addButton());
    await wait(5000);
    expect(polls).toBe(1);
    page.unmount();
    await wait(30_000);
    expect(polls).toBe(1);
  });

  it('starts no polling when the page is left while the flow is starting', async () => {
    answerPolls();
    let answer!: (reply: object) => void;
    fake.routes.set('POST /auth/github/device', () => new Promise((resolve) => (answer = resolve)));
    const page = await mountPage(AccountsSettings, fake);
    await click(addButton());
    page.unmount();
    answer({
      body: { userCode: 'BCDF-GHJK', verificationUri: 'http://localhost/device', deviceCode: 'd1', expiresIn: 900, interval: 5 },
    });
    await wait(30_000);
    expect(polls).toBe(0);
    expect(useAccountsStore().deviceFlow.active).toBe(false);
  });

  it('shows why a sign-in could not start', async () => {
    fake.routes.set('POST /auth/github/device', { status: 503, body: { error: 'Device flow unavailable' } });
    const page = await mountPage(AccountsSettings, fake);
    await click(addButton());
    expect(signInOpen()).toBe(false);
    expect(notified).toEqual(['Device flow unavailable']);
    page.unmount();
  });
});

describe('signing out from the accounts page', () => {
  beforeEach(() => {
    linkCredential(fake, 5001, 'alice', 'user', 'alice-token');
    linkCredential(fake, 6001, 'acme', 'organization', 'alice-token');
    linkCredential(fake, 6002, 'beta', 'organization', 'alice-token');
    linkCredential(fake, 5002, 'bob', 'user', 'bob-token');
  });

  async function signOut(login: string): Promise<MockInstance> {
    const removals = vi.spyOn(useAccountsStore(), 'removeAccount');
    await click(document.querySelector(`[data-account="${login}"] [data-test="sign-out"]`)!);
    // All removals are asked for before the first one has an answer.
    buttonNamed('Sign Out').click();
    const startedTogether = removals.mock.calls.length;
    await settle();
    expect(removals).toHaveBeenCalledTimes(startedTogether);
    return removals;
  }

  it('of a user removes it and the two organisations linked with its token', async () => {
    const page = await mountPage(AccountsSettings, fake);
    expect(rows()).toEqual(['alice', 'acme', 'beta', 'bob']);
    await click(document.querySelector('[data-account="alice"] [data-test="sign-out"]')!);
    expect(bodyText()).toContain('Are you sure you want to sign out of alice?');
    expect(bodyText()).toContain('This will also remove access to any organizations associated with this account.');
    await click(buttonNamed('Cancel'));

    const removals = await signOut('alice');
    expect(removals.mock.calls.map(([id]) => id)).toEqual(['5001', '6001', '6002']);
    expect(rows()).toEqual(['bob']);
    expect(notified).toEqual([]);
    page.unmount();
  });

  it('of an organisation removes only it', async () => {
    const page = await mountPage(AccountsSettings, fake);
    await click(document.querySelector('[data-account="acme"] [data-test="sign-out"]')!);
    expect(bodyText()).not.toContain('This will also remove access');
    await click(buttonNamed('Cancel'));
    const removals = await signOut('acme');
    expect(removals.mock.calls.map(([id]) => id)).toEqual(['6001']);
    expect(rows()).toEqual(['alice', 'beta', 'bob']);
    page.unmount();
  });

  it('shows a removal that fails and lists what the database still holds', async () => {
    const page = await mountPage(AccountsSettings, fake);
    fake.failing.add('DELETE FROM git_credentials');
    await signOut('acme');
    expect(notified).toEqual(['database is locked']);
    expect(rows()).toEqual(['alice', 'acme', 'beta', 'bob']);
    page.unmount();
  });
});
