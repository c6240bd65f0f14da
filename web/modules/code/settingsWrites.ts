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

/**
 * Runs `read` once the writes of `keys` queued so far have gone, however they went. With none of them
 * queued it runs within the call, so its request leaves before whatever the caller asks for next.
 */
export function readAfterWrites<T>(keys: readonly string[], read: () => Promise<T>): Promise<T> {
  const pending = keys.map((key) => queues.get(key)).filter((write) => write !== undefined);
  return pending.length ? Promise.all(pending).then(read) : read();
}

export function writeSetting(key: string, value: unknown): void {
  queueSettingWrite(key, value).catch((err: unknown) => console.warn('[CodeStore] Failed to save setting:', key, err));
}
