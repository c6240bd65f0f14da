// Settings writes of the code store are started and not awaited; a failure only reaches the console.
// Writes of one key go out one after another, so the last value set is the one stored.
import { setSetting } from '../../services';

const queues = new Map<string, Promise<void>>();

export function writeSetting(key: string, value: unknown): void {
  // The value as it is now: the caller may change it before the write goes out.
  const snapshot: unknown = value === undefined ? null : JSON.parse(JSON.stringify(value));
  const queued = (queues.get(key) ?? Promise.resolve())
    .then(() => setSetting(key, snapshot))
    .then(
      () => undefined,
      (err: unknown) => console.warn('[CodeStore] Failed to save setting:', key, err),
    );
  queues.set(key, queued);
  void queued.then(() => {
    if (queues.get(key) === queued) queues.delete(key);
  });
}
