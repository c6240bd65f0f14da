import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTopBarContext, type TopBarContext } from '../../../workspace/topbar/context';
import { createSignIn } from '../../../workspace/topbar/signIn';
import { fakeWorkspace, type FakeWorkspace } from './fakeWorkspace';

let fake: FakeWorkspace;
let ctx: TopBarContext;
let pollTimes: number[];
let started: number;

const USER = { id: 5001, login: 'alice', name: 'Alice Example', avatarUrl: '' };

beforeEach(() => {
  vi.useFakeTimers();
  fake = fakeWorkspace();
  ctx = createTopBarContext();
  pollTimes = [];
  fake.routes.set('POST /auth/github/device', () => {
    started = Date.now();
    return {
      body: { userCode: 'BCDF-GHJK', verificationUri: 'http://localhost/device', deviceCode: 'd1', expiresIn: 900, interval: 5 },
    };
  });
  fake.routes.set('GET /github/orgs', { body: [] });
  fake.routes.set('POST /auth/github-register', { body: { success: true, accessToken: 'q', user: { id: 'q1' } } });
});
afterEach(() => {
  vi.useRealTimers();
});

function answerPolls(...answers: object[]): void {
  fake.routes.set('POST /auth/github/device/poll', () => {
    pollTimes.push(Date.now() - started);
    return { body: answers.shift() ?? { success: false } };
  });
}

describe('adding a GitHub account from the owner menu', () => {
  it('polls one interval after the start, waits longer after a slow-down, and selects the new account', async () => {
    answerPolls(
      { success: false, slowDown: true },
      { success: false },
      { success: true, accessToken: 'alice-token', user: USER },
    );
    const signIn = createSignIn(ctx);
    await signIn.start();
    expect([ctx.state.signInVisible, ctx.state.connecting]).toEqual([true, true]);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(pollTimes).toEqual([5000, 15_000, 25_000]);
    expect(ctx.state.signInVisible).toBe(false);
    expect(ctx.state.connecting).toBe(false);
    expect(ctx.global.availableOwners.map((o) => o.login)).toEqual(['alice']);
    expect(ctx.global.currentOwner?.id).toBe('5001');
  });

  it('links nothing when cancelled', async () => {
    answerPolls({ success: true, accessToken: 'alice-token', user: USER });
    const signIn = createSignIn(ctx);
    await signIn.start();
    signIn.cancel();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(pollTimes).toEqual([]);
    expect(fake.credentialRows.size).toBe(0);
    expect([ctx.state.signInVisible, ctx.state.connecting]).toEqual([false, false]);
  });

  it('links nothing when the code expires, and closes the dialog', async () => {
    fake.routes.set('POST /auth/github/device/poll', { status: 400, body: { error: 'Device code expired' } });
    const signIn = createSignIn(ctx);
    await signIn.start();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fake.credentialRows.size).toBe(0);
    expect(ctx.state.signInVisible).toBe(false);
    expect(ctx.global.currentOwner).toBeNull();
  });

  it('starts no second flow while one runs', async () => {
    answerPolls();
    const signIn = createSignIn(ctx);
    await signIn.start();
    await signIn.start();
    expect(fake.calls().filter((c) => c === 'POST /auth/github/device')).toHaveLength(1);
    signIn.dispose();
  });
});
