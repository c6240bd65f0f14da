// Store "plugins": the plugin sources the user added by address or folder, with their load status.
import { defineStore } from 'pinia';
import { computed } from 'vue';
import { listPluginRecords } from '../../services/statements/plugins';
import { confirmLocalPluginFolder, forgetLocalPluginFolder } from '../../services/clients/pluginFiles';
import { messageOf } from '../../services/errors';
import { addressEntryId, addressKind, folderEntryId } from '../addresses';
import type { PluginRecord } from '../../services/records';
import type { PluginEntry, PluginManifest, PluginStatus } from '../types';
import { useLocalPluginsStore } from './localPlugins';
import { createPluginRowList } from './pluginRowList';
import { takePluginRowsAhead } from './pluginRowsAhead';
import { entryFromRecord, entryToRecord } from './pluginRows';

const TAG = '[Plugins]';

/**
 * The records of the store's rows, from the answer asked for ahead of the store when there is one. An
 * early answer that failed (the service may have been starting) is asked for again.
 */
async function listRows(): Promise<PluginRecord[]> {
  const early = takePluginRowsAhead();
  if (early) {
    try {
      return await listPluginRecords(early);
    } catch {
      // asked for again below; that answer's failure is the one reported
    }
  }
  return listPluginRecords();
}

export const usePluginsStore = defineStore('plugins', () => {
  const rows = createPluginRowList<PluginEntry>({
    tag: TAG,
    list: listRows,
    fromRecord: entryFromRecord,
    toRecord: (entry) => entryToRecord(entry),
  });
  const plugins = rows.entries;

  /** True (with the collision warning) when either plugin store already holds the id. */
  async function idTaken(id: string): Promise<boolean> {
    const local = useLocalPluginsStore();
    await local.initialize();
    if (!rows.get(id) && !local.hasPlugin(id)) return false;
    console.warn(`${TAG} Plugin ID collision:`, id);
    return true;
  }

  // Entries are saved before they are handed back.
  async function addPlugin(address: string, branch = 'main'): Promise<PluginEntry | null> {
    const url = address.trim().replace(/\.git$/, '');
    if (plugins.value.some((p) => p.url === url)) {
      console.warn(`${TAG} Plugin already added:`, url);
      return null;
    }
    const sourceType = addressKind(url);
    const id = addressEntryId(url, sourceType);
    if (await idTaken(id)) return null;
    return rows.append({ id, sourceType, url, branch, name: id, enabled: true, status: 'pending', addedAt: Date.now() });
  }

  /**
   * Adds the folder the user confirmed. The service is told of the confirmation first, since it
   * reads only the folders it was told of; its refusal (a folder without a valid manifest, say)
   * fails the add with the service's reason, and nothing is stored.
   */
  async function addLocalPlugin(folder: string): Promise<PluginEntry | null> {
    const localPath = folder.replace(/\/$/, '');
    const name = localPath.split('/').pop() || 'plugin';
    const id = folderEntryId(name);
    if (plugins.value.some((p) => p.localPath === localPath)) {
      console.warn(`${TAG} Local plugin already added:`, localPath);
      return null;
    }
    if (await idTaken(id)) return null;
    await confirmLocalPluginFolder(localPath);
    return rows.append({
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
    const entry = rows.get(id);
    const folder = entry?.sourceType === 'local' ? entry.localPath : undefined;
    await rows.remove(id);
    if (folder === undefined) return;
    try {
      await forgetLocalPluginFolder(folder);
    } catch (err) {
      console.warn(`${TAG} The service still reads the removed plugin's folder:`, folder, messageOf(err, 'Request failed'));
    }
  }

  const togglePlugin = (id: string) =>
    rows.update(id, (entry) => {
      entry.enabled = !entry.enabled;
      if (entry.enabled && entry.status !== 'loaded') entry.status = 'pending';
    });

  const updatePluginFromManifest = (id: string, manifest: PluginManifest) =>
    rows.update(id, (entry) => {
      Object.assign(entry, {
        name: manifest.name,
        version: manifest.version,
        description: manifest.description,
        icon: manifest.icon,
        updatedAt: Date.now(),
      });
    });

  const setPluginStatus = (id: string, status: PluginStatus, error?: string) =>
    rows.update(id, (entry) => {
      entry.status = status;
      entry.error = error;
      if (status === 'loaded') entry.updatedAt = Date.now();
    });

  /** Records the bundle the user confirmed; only that bundle runs on later loads. */
  async function setBundleHash(id: string, hash: string): Promise<void> {
    if (rows.get(id)?.bundleHash === hash) return;
    await rows.update(id, (entry) => (entry.bundleHash = hash));
  }

  const pendingPlugins = computed(() => plugins.value.filter((p) => p.enabled && p.status === 'pending'));
  const loadedPlugins = computed(() => plugins.value.filter((p) => p.status === 'loaded'));
  const errorPlugins = computed(() => plugins.value.filter((p) => p.status === 'error'));

  return {
    plugins,
    isInitialized: rows.isInitialized,
    initialize: rows.initialize,
    readRowsAhead: rows.readAhead,
    holdRowSaves: rows.holdSaves,
    getPlugin: rows.get,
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
