import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pollDeviceFlowUntilDone, type DeviceFlowPoller } from '../../../services/deviceFlowPolling';
import type { Account } from '../../../services/stores/accounts';

const account = { id: '1', login: 'octo' } as Account;

// A store whose polls answer from a script: null (pending), 'slow' (pending, +5 s), an account or an error.
function scriptedStore(script: (null | 'slow' | Account | Error)[]) {
  let interval = 5;
  const pollTimes: number[] = [];
  const store: DeviceFlowPoller & { cancelled: number } = {
    cancelled: 0,
    getPollingInterval: () => interval * 1000,
    pollDeviceFlow: async () => {
      pollTimes.push(Date.now());
      const next = script.shift() ?? null;
      if (next instanceof Error) throw next;
      if (next === 'slow') {
        interval += 5;
        return null;
      }
      return next;
    },
    cancelDeviceFlow() {
      this.cancelled++;
      interval = 5;
    },
  };
  return { store, pollTimes };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('device-flow poll chain', () => {
  it('polls one interval after the start, applies a slow-down at once, stops on an account', async () => {
    const { store, pollTimes } = scriptedStore([null, 'slow', null, account]);
    const onAccount = vi.fn();
    const onError = vi.fn();
    pollDeviceFlowUntilDone(store, { onAccount, onError });
    await vi.advanceTimersByTimeAsync(120_000);
    expect(pollTimes).toEqual([5000, 10000, 20000, 30000]);
    expect(onAccount).toHaveBeenCalledWith(account);
    expect(onError).not.toHaveBeenCalled();
  });

  it('a failed poll ends the chain with the error', async () => {
    const { store, pollTimes } = scriptedStore([null, new Error('Device code expired. Please try again.')]);
    const onError = vi.fn();
    pollDeviceFlowUntilDone(store, { onAccount: vi.fn(), onError });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(pollTimes).toEqual([5000, 10000]);
    expect(onError.mock.calls[0]![0]).toMatchObject({ message: 'Device code expired. Please try again.' });
  });

  it('cancel clears the timer and resets the flow; stop only clears the timer', async () => {
    const first = scriptedStore([]);
    const polling = pollDeviceFlowUntilDone(first.store, { onAccount: vi.fn(), onError: vi.fn() });
    await vi.advanceTimersByTimeAsync(7000);
    polling.cancel();
    await vi.advanceTimersByTimeAsync(60_000);
    expect([first.pollTimes, first.store.cancelled]).toEqual([[5000], 1]);

    const second = scriptedStore([]);
    pollDeviceFlowUntilDone(second.store, { onAccount: vi.fn(), onError: vi.fn() }).stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect([second.pollTimes, second.store.cancelled]).toEqual([[], 0]);
  });
});
