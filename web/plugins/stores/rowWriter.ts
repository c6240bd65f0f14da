// Writes of one store's rows. The writes of one row run one after another, each with the row as
// it is when its turn comes, so a late write never puts back an older state or a removed row. A save
// asked for while another save of the row still waits for its turn is that save: it will write the
// row as it is then, so a quick run of changes (a plugin's statuses as it loads) costs two writes.
import { deletePluginRecord, savePluginRecord, type NewPluginRecord } from '../../services/statements/plugins';

export interface RowWriter {
  /** Saves the row of `id` as `current` gives it then; nothing when it gives none (the entry is gone). */
  save(id: string, current: () => NewPluginRecord | undefined): Promise<void>;
  remove(id: string): Promise<void>;
}

/** A writer whose failures are logged under `tag` and never reach the caller. */
export function createRowWriter(tag: string): RowWriter {
  const tails = new Map<string, Promise<void>>();
  // Per row, the save that has not started yet.
  const waiting = new Map<string, Promise<void>>();

  function chain(id: string, step: () => Promise<void>): Promise<void> {
    const tail = (tails.get(id) ?? Promise.resolve()).then(step);
    tails.set(id, tail);
    void tail.then(() => {
      if (tails.get(id) === tail) tails.delete(id);
    });
    return tail;
  }

  function save(id: string, current: () => NewPluginRecord | undefined): Promise<void> {
    const queued = waiting.get(id);
    if (queued) return queued;
    const saved = chain(id, async () => {
      if (waiting.get(id) === saved) waiting.delete(id);
      const record = current();
      if (!record) return;
      try {
        await savePluginRecord(record);
      } catch (error) {
        console.error(`${tag} Failed to save to SQLite:`, error);
      }
    });
    waiting.set(id, saved);
    return saved;
  }

  function remove(id: string): Promise<void> {
    // A save asked for after the removal comes after it.
    waiting.delete(id);
    return chain(id, async () => {
      try {
        await deletePluginRecord(id);
      } catch (error) {
        console.error(`${tag} Failed to delete from SQLite:`, error);
      }
    });
  }

  return { save, remove };
}
