// What the rows of the Plugins settings page do. Failures end in the entries' status, the log
// or a notification; nothing is thrown to the page.
import { deleteLocalPlugin, rebuildLocalPlugin, startLocalPlugin, stopLocalPlugin } from '../../services/clients/localPlugins';
import { messageOf } from '../../services/errors';
import { notifyFailure } from '../../workspace/notify';
import { loadPlugin, reloadPlugin, unloadPlugin } from '../loader/load';
import { useLocalPluginsStore } from '../stores/localPlugins';
import { usePluginsStore } from '../stores/plugins';
import type { LocalPluginEntry, LocalPluginStatus, PluginEntry } from '../types';

const TAG = '[PluginsSettings]';

export function usePluginActions() {
  const plugins = usePluginsStore();
  const local = useLocalPluginsStore();

  const logged = (what: string) => (error: unknown) => console.error(`${TAG} ${what}:`, error);
  /** Unloads without waiting; a refusal is logged. */
  const unloadLater = (entryId: string) => unloadPlugin(entryId).catch(logged('Unload failed'));
  /** The plugins entry a development plugin is loaded through. */
  const entryOf = (dev: LocalPluginEntry) => plugins.plugins.find((p) => p.url === dev.baseUrl);

  async function togglePlugin(entry: PluginEntry): Promise<void> {
    void plugins.togglePlugin(entry.id);
    const current = plugins.getPlugin(entry.id);
    if (!current) return;
    try {
      if (current.enabled) {
        if (current.status !== 'loaded') await loadPlugin(current);
        return;
      }
      // Also stops a load that is still running; nothing is registered for it afterwards.
      await unloadPlugin(current.id);
      void plugins.setPluginStatus(current.id, 'pending');
    } catch (error) {
      logged('Toggle failed')(error);
    }
  }

  const reload = (entry: PluginEntry) => reloadPlugin(entry.id).catch(logged('Reload failed'));

  async function removePlugin(entry: PluginEntry): Promise<void> {
    void unloadLater(entry.id);
    await plugins.removePlugin(entry.id);
  }

  /** Adds and loads the plugins entry of a running development plugin; the user asked for it. */
  async function addDevEntry(dev: { baseUrl: string }): Promise<void> {
    const added = await plugins.addPlugin(dev.baseUrl, 'main');
    if (added) await loadPlugin(added, { confirmed: true }).catch(logged('Load failed'));
  }

  /**
   * Switches the development plugin and, with it, the plugins entry it loads through: off unloads
   * it (and it stays off after a restart); on loads it while its file server runs.
   */
  async function toggleDevPlugin(dev: LocalPluginEntry): Promise<void> {
    void local.toggleEnabled(dev.id);
    const entry = entryOf(dev);
    if (entry && entry.enabled !== dev.enabled) void plugins.togglePlugin(entry.id);
    if (!dev.enabled) {
      if (entry) void unloadLater(entry.id).then(() => plugins.setPluginStatus(entry.id, 'pending'));
      return;
    }
    if (dev.status !== 'running') return;
    if (!entry) return addDevEntry(dev);
    if (entry.status !== 'loaded') await loadPlugin(entry).catch(logged('Load failed'));
  }

  async function startStop(dev: LocalPluginEntry): Promise<void> {
    try {
      if (dev.status === 'running') {
        await stopLocalPlugin(dev.id);
        await local.setPluginStatus(dev.id, 'stopped');
      } else if (dev.status === 'stopped') {
        void local.setPluginStatus(dev.id, 'creating');
        const answer = await startLocalPlugin(dev.id);
        void local.setPluginStatus(dev.id, answer.status as LocalPluginStatus, answer.error);
        if (answer.containerPort) await local.updatePort(dev.id, answer.containerPort);
      }
    } catch (error) {
      await local.setPluginStatus(dev.id, 'error', messageOf(error, 'Operation failed'));
    }
  }

  async function rebuild(dev: LocalPluginEntry): Promise<void> {
    try {
      const answer = await rebuildLocalPlugin(dev.id);
      if (!answer.success) {
        console.error(`${TAG} Rebuild failed:`, answer.error);
        notifyFailure(answer.error || 'Rebuild failed');
        return;
      }
      const entry = dev.enabled ? entryOf(dev) : undefined;
      if (entry) await reloadPlugin(entry.id);
    } catch (error) {
      console.error(`${TAG} Rebuild error:`, error);
      notifyFailure(messageOf(error, 'Rebuild failed'));
    }
  }

  async function removeDevPlugin(dev: LocalPluginEntry): Promise<void> {
    try {
      const entry = entryOf(dev);
      if (entry) {
        void unloadLater(entry.id);
        await plugins.removePlugin(entry.id);
      }
      await deleteLocalPlugin(dev.id);
      await local.removePlugin(dev.id);
    } catch (error) {
      console.error(`${TAG} Remove failed:`, error);
      notifyFailure(messageOf(error, 'Remove failed'));
    }
  }

  /** A development plugin was just created: load it through a plugins entry of its address. */
  async function pluginCreated(report: { id: string; name: string; baseUrl: string }): Promise<void> {
    console.log(`${TAG} Plugin created:`, report);
    // A plugin whose build or file server failed has no address to load from yet.
    if (local.getPlugin(report.id)?.status !== 'running') return;
    await addDevEntry(report);
  }

  return { togglePlugin, reload, removePlugin, toggleDevPlugin, startStop, rebuild, removeDevPlugin, pluginCreated };
}
