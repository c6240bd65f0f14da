// The start-up batch: every enabled, pending plugin, manifests read in parallel, then loaded one
// after the other in dependency order. The bundles and features.json of all of them are read in parallel
// too, as soon as the manifests are in; only running and registering them waits for the plugin before.
// The failed set holds manifest ids, as dependencies name them.
import { isLifecycleInProgress } from '../../modules/host/moduleRegistry';
import { fetchPluginManifest } from '../sources';
import { usePluginsStore } from '../stores/plugins';
import { checkPluginDependencies, sortPluginsByDependencies, type ReadPlugin } from './dependencies';
import { loadFromManifest, recordLoadFailure, startPluginReads, type PluginReads } from './load';
import { abortControllers, acquirePluginLock, isAbortError, locks, takeUnloadRequest } from './state';

type Store = ReturnType<typeof usePluginsStore>;

/** Reads the manifests of `pending` together; keeps those read, marks the others. */
async function readManifests(store: Store, pending: readonly ReadPlugin['entry'][]): Promise<ReadPlugin[]> {
  const controllers = pending.map((entry) => {
    const controller = new AbortController();
    abortControllers.set(entry.id, controller);
    return controller;
  });
  const results = await Promise.allSettled(pending.map((entry, i) => fetchPluginManifest(entry, controllers[i]!.signal)));
  pending.forEach((entry, i) => {
    if (abortControllers.get(entry.id) === controllers[i]) abortControllers.delete(entry.id);
  });
  const kept: ReadPlugin[] = [];
  results.forEach((result, i) => {
    const entry = pending[i]!;
    if (result.status === 'fulfilled') {
      kept.push({ entry, manifest: result.value });
      void store.updatePluginFromManifest(entry.id, result.value);
    } else if (isAbortError(result.reason)) {
      console.log(`[Plugin] ${entry.id} fetch aborted`);
      void store.setPluginStatus(entry.id, 'pending');
    } else {
      const reason: unknown = result.reason;
      void store.setPluginStatus(entry.id, 'error', (reason instanceof Error && reason.message) || 'Failed to fetch manifest');
      console.error(`[Plugin] Failed to fetch manifest for ${entry.url}:`, reason);
    }
  });
  return kept;
}

/** Marks the plugin as skipped when a dependency failed; true when it was. */
function skippedForFailedDependencies(store: Store, plugin: ReadPlugin, failed: Set<string>): boolean {
  const failedDeps = (plugin.manifest.dependencies ?? []).filter((id) => failed.has(id));
  if (failedDeps.length === 0) return false;
  const message = `Dependencies failed to load: ${failedDeps.join(', ')}`;
  failed.add(plugin.manifest.id);
  void store.setPluginStatus(plugin.entry.id, 'error', message);
  console.error(`[Plugin] ${plugin.manifest.name} skipped: ${message}`);
  return true;
}

function retainLoadable(store: Store, kept: ReadPlugin[], failed: Set<string>): ReadPlugin[] {
  const batchIds = new Set(kept.map((p) => p.manifest.id));
  return kept.filter((plugin) => {
    if (skippedForFailedDependencies(store, plugin, failed)) return false;
    const { valid, missingDeps } = checkPluginDependencies(plugin.manifest, batchIds);
    if (valid) return true;
    failed.add(plugin.manifest.id);
    void store.setPluginStatus(plugin.entry.id, 'error', `Missing dependencies: ${missingDeps.join(', ')}`);
    console.error(`[Plugin] ${plugin.manifest.name} has unmet dependencies: ${missingDeps.join(', ')}`);
    return false;
  });
}

function loadOrder(retained: ReadPlugin[]): ReadPlugin[] {
  try {
    return sortPluginsByDependencies(retained);
  } catch (error) {
    console.error('[Plugin] Dependency sort failed, loading in original order:', error);
    return retained;
  }
}

async function loadOne(store: Store, plugin: ReadPlugin, failed: Set<string>, reads: PluginReads): Promise<void> {
  const { entry, manifest } = plugin;
  if (skippedForFailedDependencies(store, plugin, failed)) return;
  if (takeUnloadRequest(entry.id)) {
    console.log(`[Plugin] ${entry.id} unload requested, skipping load`);
    void store.setPluginStatus(entry.id, 'pending');
    return;
  }
  if (locks.has(entry.id)) return;
  const current = store.getPlugin(entry.id);
  // Removed or switched off while the manifests were read.
  if (!current || !current.enabled) return;
  const release = await acquirePluginLock(entry.id);
  try {
    void store.setPluginStatus(entry.id, 'loading');
    await loadFromManifest(entry.id, manifest, {}, reads);
  } catch (error) {
    failed.add(manifest.id);
    recordLoadFailure(entry, error);
  } finally {
    release();
  }
}

export async function loadPendingPlugins(): Promise<void> {
  if (isLifecycleInProgress()) {
    console.error('[Plugin] Cannot load pending plugins from within a module lifecycle callback. This would cause a deadlock.');
    throw new Error('Cannot load plugins from within module lifecycle callback');
  }
  const store = usePluginsStore();
  await store.initialize();
  const pending = [...store.pendingPlugins];
  if (pending.length === 0) return;
  console.log(`[Plugin] Loading ${pending.length} pending plugins...`);

  const kept = await readManifests(store, pending);
  if (kept.length === 0) {
    console.log('[Plugin] No plugins to load after manifest fetch');
    return;
  }
  const failed = new Set<string>();
  const retained = retainLoadable(store, kept, failed);
  if (retained.length === 0) {
    console.log('[Plugin] No plugins to load after dependency validation');
    return;
  }
  const order = loadOrder(retained);
  const reads = order.map((plugin) => startPluginReads(plugin.entry, plugin.manifest));
  for (const [i, plugin] of order.entries()) await loadOne(store, plugin, failed, reads[i]!);
  console.log('[Plugin] Finished loading pending plugins');
}
