// Settings writes of the code store are started and not awaited; a failure only reaches the console.
import { setSetting } from '../../services';

export function writeSetting(key: string, value: unknown): void {
  setSetting(key, value).catch((err: unknown) => console.warn('[CodeStore] Failed to save setting:', key, err));
}
