// Settings writes of the code module go out one after another per key, so the last value set is the
// one stored. The store's own writes are started and not awaited; a failure only reaches the console.
import { setSetting } from '../../services';

const queues = new Map<string, Promise<void>>();

/** Queues the write of one key; the promise tells the caller how that write went. */
export function queueSettingWrite(key: string, value: unknown): Promise<void> {
  // The value as it is now: the caller may change it before the write goes out.
  const snapshot: unknown = value === undefined ? null : JSON.parse(JSON.stringify(value));
  const written = (queues.get(key) ?? Promise.resolve()).then(() => setSetting(key, snapshot)).then(() => undefined);
  const queued = written.catch(() => undefined);
  queues.set(key, queued);
  void queued.then(() => {
    if (queues.get(key) === queued) queues.delete(key);
  });
  return written;
}

/** Resolves once the writes of `keys` queued so far have gone, however they went. */
export function writesLanded(keys: readonly string[]): Promise<void> {
  return Promise.all(keys.map((key) => queues.get(key))).then(() => undefined);
}

export function writeSetting(key: string, value: unknown): void {
  queueSettingWrite(key, value).catch((err: unknown) => console.warn('[CodeStore] Failed to save setting:', key, err));
}
