// What the loader keeps per plugin entry, page-wide: running manifest reads, locks, unload
// requests, reloads, and the ids under which an entry's load registered its module and features.

export interface RegisteredIds {
  /** The id the plugin's features were registered under. */
  manifestId: string;
  /** The module this entry's load registered; absent when it registered none (or the id was taken). */
  moduleId?: string;
}

export const abortControllers = new Map<string, AbortController>();
export const locks = new Map<string, Promise<void>>();
export const unloadRequests = new Set<string>();
export const reloads = new Set<string>();
export const registeredIds = new Map<string, RegisteredIds>();

/** Waits until no operation holds the entry, then holds it until the returned function is called. */
export async function acquirePluginLock(entryId: string): Promise<() => void> {
  for (let held = locks.get(entryId); held; held = locks.get(entryId)) await held;
  let release!: () => void;
  const lock = new Promise<void>((resolve) => (release = resolve));
  locks.set(entryId, lock);
  return () => {
    if (locks.get(entryId) === lock) locks.delete(entryId);
    release();
  };
}

/** True once when an unload was requested for the entry: the request is cleared. */
export function takeUnloadRequest(entryId: string): boolean {
  return unloadRequests.delete(entryId);
}

export const isAbortError = (error: unknown): boolean => (error as { name?: unknown } | null)?.name === 'AbortError';
