// Store "localPlugins": the development plugins the workspace service scaffolds, builds and serves.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { listLocalPluginRecords } from '../../services/statements/plugins';
import type { LocalPluginEntry, LocalPluginStatus } from '../types';
import { createRowLoader } from './rowLoader';
import { localEntryFromRecord, localEntryToRecord } from './pluginRows';
import { createRowWriter } from './rowWriter';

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
  const plugins = ref<LocalPluginEntry[]>([]);
  const isInitialized = ref(false);
  const isCreating = ref(false);
  const creatingPluginName = ref<string | null>(null);
  const rows = createRowWriter(TAG);

  const getPlugin = (id: string) => plugins.value.find((p) => p.id === id);
  const hasPlugin = (id: string) => getPlugin(id) !== undefined;
  const save = (id: string) =>
    rows.save(id, () => {
      const entry = getPlugin(id);
      return entry && localEntryToRecord(entry);
    });

  const initialize = createRowLoader({
    tag: TAG,
    list: listLocalPluginRecords,
    fromRecord: localEntryFromRecord,
    into: plugins,
    initialized: isInitialized,
  });

  async function addPlugin(entry: Omit<LocalPluginEntry, 'createdAt'>): Promise<LocalPluginEntry> {
    plugins.value.push({ ...entry, createdAt: Date.now() });
    console.log(`${TAG} Added plugin:`, entry.name);
    await save(entry.id);
    return getPlugin(entry.id)!;
  }

  /** Applies `change` to the plugin and saves it; nothing for an unknown id. */
  async function update(id: string, change: (entry: LocalPluginEntry) => void): Promise<void> {
    const entry = getPlugin(id);
    if (!entry) return;
    change(entry);
    await save(id);
  }

  const setPluginStatus = (id: string, status: LocalPluginStatus, error?: string) =>
    update(id, (entry) => {
      entry.status = status;
      entry.error = error;
      if (status === 'running') entry.lastStartedAt = Date.now();
    });

  const toggleEnabled = (id: string) => update(id, (entry) => (entry.enabled = !entry.enabled));

  async function setEnabled(id: string, enabled: boolean): Promise<void> {
    if (getPlugin(id)?.enabled === enabled) return;
    await update(id, (entry) => (entry.enabled = enabled));
  }

  const updatePort = (id: string, port: number) =>
    update(id, (entry) => {
      entry.containerPort = port;
      entry.baseUrl = localPluginBaseUrl(port);
    });

  async function removePlugin(id: string): Promise<void> {
    const at = plugins.value.findIndex((p) => p.id === id);
    if (at < 0) return;
    plugins.value.splice(at, 1);
    console.log(`${TAG} Removed plugin:`, id);
    await rows.remove(id);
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
    isInitialized,
    isCreating,
    creatingPluginName,
    initialize,
    generateId,
    addPlugin,
    setPluginStatus,
    toggleEnabled,
    setEnabled,
    removePlugin,
    getPlugin,
    hasPlugin,
    setCreating,
    updatePort,
    runningPlugins,
    enabledPlugins,
    stoppedPlugins,
  };
});

export type LocalPluginsStore = ReturnType<typeof useLocalPluginsStore>;
