// Linking a further GitHub account from the owner menu: the device flow and its poll chain.
import { pollDeviceFlowUntilDone, type DevicePolling } from '../../services';
import { TAG, type TopBarContext } from './context';
import { syncOwnersToGlobalStore } from './repositoryLists';

export interface SignIn {
  start(): Promise<void>;
  cancel(): void;
  // The bar goes away: no more polls.
  dispose(): void;
}

export function createSignIn(ctx: TopBarContext): SignIn {
  let polling: DevicePolling | null = null;

  function finish(): void {
    polling = null;
    ctx.state.signInVisible = false;
    ctx.state.connecting = false;
  }

  async function start(): Promise<void> {
    if (ctx.state.connecting) return;
    ctx.state.connecting = true;
    try {
      await ctx.accounts.startGitHubAuth();
    } catch (err) {
      console.error(`${TAG} Failed to start GitHub sign-in:`, err);
      ctx.state.connecting = false;
      return;
    }
    ctx.state.signInVisible = true;
    polling = pollDeviceFlowUntilDone(ctx.accounts, {
      onAccount(account) {
        finish();
        syncOwnersToGlobalStore(ctx);
        const owner = ctx.global.availableOwners.find((o) => o.id === account.id);
        if (owner) void ctx.global.setOwner(owner);
      },
      onError(err) {
        console.error(`${TAG} GitHub sign-in failed:`, err);
        finish();
      },
    });
  }

  function cancel(): void {
    if (polling) polling.cancel();
    else ctx.accounts.cancelDeviceFlow();
    finish();
  }

  function dispose(): void {
    polling?.stop();
    polling = null;
  }

  return { start, cancel, dispose };
}
