// The poll chain of a device-flow sign-in, as the accounts page and the top bar drive it.
import type { Account } from './records';

export interface DeviceFlowPoller {
  getPollingInterval(): number;
  pollDeviceFlow(): Promise<Account | null>;
  cancelDeviceFlow(): void;
}

export interface DevicePollingHandlers {
  onAccount(account: Account): void;
  onError(err: unknown): void;
}

export interface DevicePolling {
  // Leaving the view: no more polls, the flow stays as it is.
  stop(): void;
  // The user cancels: no more polls and the flow is reset.
  cancel(): void;
}

// The first poll comes one interval after the start; each next one waits the interval as it is
// then, so that a slow-down takes effect at once.
export function pollDeviceFlowUntilDone(store: DeviceFlowPoller, handlers: DevicePollingHandlers): DevicePolling {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;

  const schedule = () => {
    timer = setTimeout(tick, store.getPollingInterval());
  };

  async function tick() {
    timer = null;
    let account: Account | null;
    try {
      account = await store.pollDeviceFlow();
    } catch (err) {
      if (!stopped) handlers.onError(err);
      return;
    }
    if (stopped) return;
    if (account) handlers.onAccount(account);
    else schedule();
  }

  const stop = () => {
    stopped = true;
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  schedule();
  return {
    stop,
    cancel() {
      stop();
      store.cancelDeviceFlow();
    },
  };
}
