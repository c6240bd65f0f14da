// Writes of one store's rows. The writes of one row run one after another, each with the row as
// it is when its turn comes, so a late write never puts back an older state or a removed row. A save
// asked for while another save of the row still waits for its turn is that save: it will write the
// row as it is then, so a quick run of changes (a plugin's statuses as it loads) costs two writes.
// The saves of rows that are held wait until they are let go: all the changes made meanwhile then
// cost one write per row.
import { deletePluginRecord, savePluginRecord, type NewPluginRecord } from '../../services/statements/plugins';

export interface RowWriter {
  /** Saves the row of `id` as `current` gives it then; nothing when it gives none (the entry is gone). */
  save(id: string, current: () => NewPluginRecord | undefined): Promise<void>;
  remove(id: string): Promise<void>;
  /** Holds the saves of these rows until the returned function is called. */
  hold(ids: Iterable<string>): () => void;
}

/** A writer whose failures are logged under `tag` and never reach the caller. */
export function createRowWriter(tag: string): RowWriter {
  const tails = new Map<string, Promise<void>>();
  // Per row, the save that has not started yet.
  const waiting = new Map<string, Promise<void>>();
  // Per held row, what its saves wait for.
  const holds = new Map<string, Promise<void>>();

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
      for (let gate = holds.get(id); gate; gate = holds.get(id)) await gate;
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

  function hold(ids: Iterable<string>): () => void {
    let letGo!: () => void;
    const gate = new Promise<void>((resolve) => (letGo = resolve));
    const held = [...ids];
    for (const id of held) holds.set(id, gate);
    return () => {
      for (const id of held) if (holds.get(id) === gate) holds.delete(id);
      letGo();
    };
  }

  return { save, remove, hold };
}
