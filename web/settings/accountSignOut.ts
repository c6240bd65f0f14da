// Signing an account out from the accounts page.
import { messageOf, useAccountsStore, type Account } from '../services';
import { notifyFailure } from '../workspace/notify';
import { accountsSignedOutWith } from './accountGroups';

const TAG = '[AccountsSettings]';

// Every removal starts at once. A user's own removal already takes its organisations along, so
// theirs find nothing left; a removal that fails is shown, and the list ends as the database has it.
export async function signOutAccount(account: Account): Promise<void> {
  const accounts = useAccountsStore();
  const removals = accountsSignedOutWith(account, accounts.accounts).map((a) => accounts.removeAccount(a.id));
  const results = await Promise.allSettled(removals);
  for (const result of results) {
    if (result.status === 'fulfilled') continue;
    console.error(`${TAG} Failed to sign out:`, result.reason);
    notifyFailure(messageOf(result.reason, 'Failed to sign out'));
  }
  // The removals reload the list each on their own, in whatever order their answers come.
  await accounts.loadAccounts();
}
