// The single-flight first load of a plugin store's rows.
import type { Ref } from 'vue';
import type { PluginRecord } from '../../services/records';

/**
 * The store's `initialize`: the first call lists the rows and keeps those `fromRecord` accepts
 * (a failed read leaves the list empty); later calls share that load or return at once.
 */
export function createRowLoader<T>(options: {
  tag: string;
  list: () => Promise<PluginRecord[]>;
  fromRecord: (record: PluginRecord) => T | null;
  into: Ref<T[]>;
  initialized: Ref<boolean>;
}): () => Promise<void> {
  let loading: Promise<void> | null = null;
  const load = async () => {
    try {
      const records = await options.list();
      options.into.value = records.map(options.fromRecord).filter((entry): entry is Awaited<T> & T => entry !== null);
    } catch (error) {
      console.error(`${options.tag} Failed to load from SQLite:`, error);
      options.into.value = [];
    }
    options.initialized.value = true;
    console.log(`${options.tag} Initialized with`, options.into.value.length, 'plugins');
  };
  return () => (loading ??= load());
}
