// One plugin store's list and its rows in the shared plugins table: the single-flight first load,
// and every change applied in memory at once, then saved.
import { ref, type Ref } from 'vue';
import type { PluginRecord } from '../../services/records';
import type { NewPluginRecord } from '../../services/statements/plugins';
import { createRowWriter } from './rowWriter';

export interface PluginRowListOptions<T> {
  /** Console tag of the store's failures. */
  tag: string;
  list: () => Promise<PluginRecord[]>;
  /** The entry of a row, or null for a row the store does not own. */
  fromRecord: (record: PluginRecord) => T | null;
  toRecord: (entry: T) => NewPluginRecord;
}

export function createPluginRowList<T extends { id: string }>(options: PluginRowListOptions<T>) {
  const entries = ref([]) as Ref<T[]>;
  const isInitialized = ref(false);
  const rows = createRowWriter(options.tag);
  let loading: Promise<void> | null = null;
  // The rows asked for ahead of the first load, which takes them up.
  let listing: Promise<PluginRecord[]> | null = null;

  const get = (id: string): T | undefined => entries.value.find((entry) => entry.id === id);

  const save = (id: string) =>
    rows.save(id, () => {
      const entry = get(id);
      return entry && options.toRecord(entry);
    });

  /** Starts reading the rows for the first load; nothing is set or logged until that load. */
  function readAhead(): Promise<PluginRecord[]> {
    listing ??= options.list();
    listing.catch(() => {}); // met by the load
    return listing;
  }

  async function load(): Promise<void> {
    try {
      const records = await readAhead();
      entries.value = records.map(options.fromRecord).filter((entry): entry is T => entry !== null);
    } catch (error) {
      console.error(`${options.tag} Failed to load from SQLite:`, error);
      entries.value = [];
    }
    isInitialized.value = true;
    console.log(`${options.tag} Initialized with`, entries.value.length, 'plugins');
  }

  /** Appends the entry and saves it; gives the stored (reactive) entry once the row is written. */
  async function append(entry: T): Promise<T> {
    entries.value.push(entry);
    await save(entry.id);
    return get(entry.id) ?? entry;
  }

  /** Applies `change` to the entry and saves it; nothing for an unknown id. */
  async function update(id: string, change: (entry: T) => void): Promise<void> {
    const entry = get(id);
    if (!entry) return;
    change(entry);
    await save(id);
  }

  /** Drops the entry and deletes its row; false when there was none. */
  async function remove(id: string): Promise<boolean> {
    const at = entries.value.findIndex((entry) => entry.id === id);
    if (at < 0) return false;
    entries.value.splice(at, 1);
    await rows.remove(id);
    return true;
  }

  return {
    entries,
    isInitialized,
    initialize: () => (loading ??= load()),
    readAhead,
    get,
    append,
    update,
    remove,
    holdSaves: rows.hold,
  };
}
