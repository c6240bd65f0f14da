import { provideTerminalTokenSource } from '../../services/api';
import { useAccountsStore } from '../../services/stores/accounts';
import { provideLinkedAccounts } from '../../services/stores/quorvelAuth';

/**
 * Hands the lower layers what they read of the stores above them: the request helpers get the
 * GitHub token their terminal token is obtained with, the product-account store the linked
 * accounts. Both are read when needed, so the stores may fill in later.
 */
export function registerProviders(): void {
  provideTerminalTokenSource(() => useAccountsStore().userAccounts[0]?.token);
  provideLinkedAccounts(() => useAccountsStore());
}
