// Store "plugins": the plugin sources the user added by address or folder, with their load status.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { listPluginRecords } from '../../services/statements/plugins';
import { addressEntryId, addressKind, folderEntryId } from '../addresses';
import type { PluginEntry, PluginManifest, PluginStatus } from '../types';
import { useLocalPluginsStore } from './localPlugins';
import { createRowLoader } from './rowLoader';
import { entryFromRecord, entryToRecord } from './pluginRows';
import { createRowWriter } from './rowWriter';

const TAG = '[Plugins]';

export const usePluginsStore = defineStore('plugins', () => {
  const plugins = ref<PluginEntry[]>([]);
  const isInitialized = ref(false);
  const rows = createRowWriter(TAG);

  const getPlugin = (id: string) => plugins.value.find((p) => p.id === id);
  const save = (id: string) =>
    rows.save(id, () => {
      const entry = getPlugin(id);
      return entry && entryToRecord(entry);
    });

  const initialize = createRowLoader({
    tag: TAG,
    list: listPluginRecords,
    fromRecord: entryFromRecord,
    into: plugins,
    initialized: isInitialized,
  });

  /** True (with the collision warning) when either plugin store already holds the id. */
  async function idTaken(id: string): Promise<boolean> {
    const local = useLocalPluginsStore();
    await local.initialize();
    if (!getPlugin(id) && !local.hasPlugin(id)) return false;
    console.warn(`${TAG} Plugin ID collision:`, id);
    return true;
  }

  async function append(entry: PluginEntry): Promise<PluginEntry> {
    plugins.value.push(entry);
    // Saved before anyone reads it: the service reads a local folder only once a row names it.
    await save(entry.id);
    return getPlugin(entry.id) ?? entry;
  }

  async function addPlugin(address: string, branch = 'main'): Promise<PluginEntry | null> {
    const url = address.trim().replace(/\.git$/, '');
    if (plugins.value.some((p) => p.url === url)) {
      console.warn(`${TAG} Plugin already added:`, url);
      return null;
    }
    const sourceType = addressKind(url);
    const id = addressEntryId(url, sourceType);
    if (await idTaken(id)) return null;
    return append({ id, sourceType, url, branch, name: id, enabled: true, status: 'pending', addedAt: Date.now() });
  }

  async function addLocalPlugin(folder: string): Promise<PluginEntry | null> {
    const localPath = folder.replace(/\/$/, '');
    const name = localPath.split('/').pop() || 'plugin';
    const id = folderEntryId(name);
    if (plugins.value.some((p) => p.localPath === localPath)) {
      console.warn(`${TAG} Local plugin already added:`, localPath);
      return null;
    }
    if (await idTaken(id)) return null;
    return append({
      id,
      sourceType: 'local',
      url: `local://${localPath}`,
      branch: 'main',
      localPath,
      name,
      enabled: true,
      status: 'pending',
      addedAt: Date.now(),
    });
  }

  async function removePlugin(id: string): Promise<void> {
    const at = plugins.value.findIndex((p) => p.id === id);
    if (at < 0) return;
    plugins.value.splice(at, 1);
    await rows.remove(id);
  }

  async function togglePlugin(id: string): Promise<void> {
    const entry = getPlugin(id);
    if (!entry) return;
    entry.enabled = !entry.enabled;
    if (entry.enabled && entry.status !== 'loaded') entry.status = 'pending';
    await save(id);
  }

  async function updatePluginFromManifest(id: string, manifest: PluginManifest): Promise<void> {
    const entry = getPlugin(id);
    if (!entry) return;
    Object.assign(entry, {
      name: manifest.name,
      version: manifest.version,
      description: manifest.description,
      icon: manifest.icon,
      updatedAt: Date.now(),
    });
    await save(id);
  }

  async function setPluginStatus(id: string, status: PluginStatus, error?: string): Promise<void> {
    const entry = getPlugin(id);
    if (!entry) return;
    entry.status = status;
    entry.error = error;
    if (status === 'loaded') entry.updatedAt = Date.now();
    await save(id);
  }

  /** Records the bundle the user confirmed; only that bundle runs on later loads. */
  async function setBundleHash(id: string, hash: string): Promise<void> {
    const entry = getPlugin(id);
    if (!entry || entry.bundleHash === hash) return;
    entry.bundleHash = hash;
    await save(id);
  }

  const pendingPlugins = computed(() => plugins.value.filter((p) => p.enabled && p.status === 'pending'));
  const loadedPlugins = computed(() => plugins.value.filter((p) => p.status === 'loaded'));
  const errorPlugins = computed(() => plugins.value.filter((p) => p.status === 'error'));

  return {
    plugins,
    isInitialized,
    initialize,
    getPlugin,
    addPlugin,
    addLocalPlugin,
    removePlugin,
    togglePlugin,
    updatePluginFromManifest,
    setPluginStatus,
    setBundleHash,
    pendingPlugins,
    loadedPlugins,
    errorPlugins,
  };
});

export type PluginsStore = ReturnType<typeof usePluginsStore>;
