// Store "localPlugins": the development plugins the workspace service scaffolds, builds and serves.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { listLocalPluginRecords } from '../../services/statements/plugins';
import type { LocalPluginEntry, LocalPluginStatus } from '../types';
import { createPluginRowList } from './pluginRowList';
import { localEntryFromRecord, localEntryToRecord } from './pluginRows';

const TAG = '[LocalPlugins]';

/** The proposed plugin id of a display name: "My Cool Plugin!" gives "my-cool-plugin". */
export function generateId(name: string): string {
  return name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
}

export const localPluginBaseUrl = (port: number) => `http://localhost:${port}`;

export const useLocalPluginsStore = defineStore('localPlugins', () => {
  const rows = createPluginRowList<LocalPluginEntry>({
    tag: TAG,
    list: listLocalPluginRecords,
    fromRecord: localEntryFromRecord,
    toRecord: (entry) => localEntryToRecord(entry),
  });
  const plugins = rows.entries;
  const isCreating = ref(false);
  const creatingPluginName = ref<string | null>(null);

  const hasPlugin = (id: string) => rows.get(id) !== undefined;

  async function addPlugin(entry: Omit<LocalPluginEntry, 'createdAt'>): Promise<LocalPluginEntry> {
    console.log(`${TAG} Added plugin:`, entry.name);
    return rows.append({ ...entry, createdAt: Date.now() });
  }

  const setPluginStatus = (id: string, status: LocalPluginStatus, error?: string) =>
    rows.update(id, (entry) => {
      entry.status = status;
      entry.error = error;
      if (status === 'running') entry.lastStartedAt = Date.now();
    });

  const toggleEnabled = (id: string) => rows.update(id, (entry) => (entry.enabled = !entry.enabled));

  async function setEnabled(id: string, enabled: boolean): Promise<void> {
    if (rows.get(id)?.enabled === enabled) return;
    await rows.update(id, (entry) => (entry.enabled = enabled));
  }

  const updatePort = (id: string, port: number) =>
    rows.update(id, (entry) => {
      entry.containerPort = port;
      entry.baseUrl = localPluginBaseUrl(port);
    });

  async function removePlugin(id: string): Promise<void> {
    if (await rows.remove(id)) console.log(`${TAG} Removed plugin:`, id);
  }

  function setCreating(flag: boolean, name?: string): void {
    isCreating.value = flag;
    creatingPluginName.value = flag && name ? name : null;
  }

  const runningPlugins = computed(() => plugins.value.filter((p) => p.status === 'running'));
  const enabledPlugins = computed(() => plugins.value.filter((p) => p.enabled));
  const stoppedPlugins = computed(() => plugins.value.filter((p) => p.status === 'stopped'));

  return {
    plugins,
    isInitialized: rows.isInitialized,
    isCreating,
    creatingPluginName,
    initialize: rows.initialize,
    generateId,
    addPlugin,
    setPluginStatus,
    toggleEnabled,
    setEnabled,
    removePlugin,
    getPlugin: rows.get,
    hasPlugin,
    setCreating,
    updatePort,
    runningPlugins,
    enabledPlugins,
    stoppedPlugins,
  };
});

export type LocalPluginsStore = ReturnType<typeof useLocalPluginsStore>;
