// The pop-out page takes the stored terminal token for as long as it has not expired, without the
// margin that the store keeps when it restores one.
import { TOKEN_EXPIRY_STORAGE_KEY, TOKEN_STORAGE_KEY } from '../tokenStorage';

export interface UnexpiredToken {
  token: string;
  secondsLeft: number;
}

export function unexpiredToken(storage: Pick<Storage, 'getItem'>, now = Date.now()): UnexpiredToken | null {
  const token = storage.getItem(TOKEN_STORAGE_KEY);
  const expiryText = storage.getItem(TOKEN_EXPIRY_STORAGE_KEY);
  if (token === null || expiryText === null) return null;
  const expiry = Number.parseInt(expiryText, 10);
  if (!Number.isFinite(expiry) || now >= expiry) return null;
  return { token, secondsLeft: Math.floor((expiry - now) / 1000) };
}
