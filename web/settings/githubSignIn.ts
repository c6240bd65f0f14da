// The accounts page's device-flow sign-in: start, the poll chain, cancel, and the end of polling when the page goes.
import { onBeforeUnmount, ref } from 'vue';
import { messageOf, pollDeviceFlowUntilDone, useAccountsStore, type DevicePolling } from '../services';
import { notifyFailure } from '../workspace/notify';

const TAG = '[AccountsSettings]';

export function useGitHubSignIn() {
  const accounts = useAccountsStore();
  const busy = ref(false);
  const dialogOpen = ref(false);
  let polling: DevicePolling | null = null;
  let left = false;

  function finish(): void {
    polling = null;
    dialogOpen.value = false;
    busy.value = false;
  }

  async function start(): Promise<void> {
    if (busy.value) return;
    busy.value = true;
    console.log(`${TAG} Starting GitHub auth...`);
    try {
      const { userCode } = await accounts.startGitHubAuth();
      console.log(`${TAG} Got device code:`, userCode);
    } catch (err) {
      console.error(`${TAG} Failed to start GitHub auth:`, err);
      notifyFailure(accounts.error ?? messageOf(err, 'Failed to start GitHub auth'));
      busy.value = false;
      return;
    }
    // The page went while the flow was starting: nobody is left to show the code to.
    if (left) {
      accounts.cancelDeviceFlow();
      return;
    }
    dialogOpen.value = true;
    polling = pollDeviceFlowUntilDone(accounts, {
      onAccount(account) {
        // The account carries its token: only its login goes to the console.
        console.log(`${TAG} Auth successful! Account:`, account.login);
        finish();
      },
      onError(err) {
        console.error(`${TAG} Polling error:`, err);
        notifyFailure(messageOf(err, 'GitHub sign-in failed'));
        finish();
      },
    });
  }

  function cancel(): void {
    if (polling) polling.cancel();
    else accounts.cancelDeviceFlow();
    finish();
  }

  onBeforeUnmount(() => {
    left = true;
    polling?.stop();
    polling = null;
  });

  return { busy, dialogOpen, start, cancel };
}
