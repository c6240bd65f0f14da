// The terminal token of cloud mode, from the innermost of three caches outwards: the service
// access cache, the terminal store (and through it browser storage), then a new request made
// with the first linked user's GitHub token.
import { getCachedTerminalToken, setCachedTerminalToken } from '../../../services/terminalToken';
import { useAccountsStore } from '../../../services/stores/accounts';
import { requestTerminalToken } from '../protocol/terminalApi';
import { useTerminalStore } from '../terminalStore';

export async function ensureTerminalToken(): Promise<string> {
  const cached = getCachedTerminalToken();
  if (cached) return cached;
  const store = useTerminalStore();
  if (store.hasValidToken()) return store.terminalToken!;
  const githubToken = useAccountsStore().userAccounts[0]?.token;
  if (!githubToken) throw new Error('Not authenticated - please sign in first');
  try {
    const { token, expiresIn } = await requestTerminalToken(githubToken);
    store.setToken(token, expiresIn);
    setCachedTerminalToken(token, expiresIn);
    console.log('[Terminal] Obtained new terminal token, expires in', expiresIn, 'seconds');
    return token;
  } catch (error) {
    console.error('[Terminal] Failed to get terminal token:', error);
    throw new Error('Failed to authenticate for terminal access', { cause: error });
  }
}
