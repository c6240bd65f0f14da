// The start-up batch: every enabled, pending plugin, manifests read in parallel, then loaded one
// after the other in dependency order. A plugin's bundle and features.json are read as soon as its
// manifest is in, while the other manifests still come, and the libraries bundles run with are
// fetched beside the manifests; only running and registering a plugin waits for the plugin before.
// The reads may have begun ahead of the batch, while the page was laid out (see ahead.ts).
// The failed set holds manifest ids, as dependencies name them.
import { holdDrawnModuleLists, isLifecycleInProgress } from '../../modules/host/moduleRegistry';
import { usePluginsStore } from '../stores/plugins';
import { readManifest, takeReadsAhead, type ManifestRead } from './ahead';
import { preparePluginLibraries } from './bundle';
import { checkPluginDependencies, sortPluginsByDependencies, type ReadPlugin } from './dependencies';
import { loadFromManifest, recordLoadFailure, type PluginReads } from './load';
import { abortControllers, acquirePluginLock, isAbortError, locks, takeUnloadRequest } from './state';
import type { PluginEntry } from '../types';

type Store = ReturnType<typeof usePluginsStore>;

/**
 * Reads the manifests of `pending` together, or takes up their reads ahead; keeps those read, marks the
 * others. The reads that follow a manifest start as it arrives, and are put under the entry's id in
 * `reads`.
 */
async function readManifests(
  store: Store,
  pending: readonly ReadPlugin['entry'][],
  early: ReadonlyMap<string, ManifestRead>,
  reads: Map<string, PluginReads>,
): Promise<ReadPlugin[]> {
  const manifestReads = pending.map((entry) => early.get(entry.id) ?? readManifest(entry));
  const results = await Promise.allSettled(
    manifestReads.map(({ read }, i) =>
      read.then(({ manifest, reads: following }) => {
        reads.set(pending[i]!.id, following);
        return manifest;
      }),
    ),
  );
  pending.forEach((entry, i) => {
    if (abortControllers.get(entry.id) === manifestReads[i]!.controller) abortControllers.delete(entry.id);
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
  const early = takeReadsAhead(pending);
  if (pending.length === 0) return;
  console.log(`[Plugin] Loading ${pending.length} pending plugins...`);
  preparePluginLibraries();
  // The batch's many changes of its rows are written once it has ended, one write per row, so that the
  // writes do not take turns with the loads.
  const letRowsGo = store.holdRowSaves(pending.map((entry) => entry.id));
  try {
    await loadBatch(store, pending, early);
  } finally {
    // After the task that ends the batch, so that the layout it holds up is shown first.
    setTimeout(letRowsGo);
  }
}

async function loadBatch(store: Store, pending: PluginEntry[], early: Map<string, ManifestRead>): Promise<void> {
  const reads = new Map<string, PluginReads>();
  const kept = await readManifests(store, pending, early, reads);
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
  // The plugins' tabs are drawn together once the last has registered, not once per registration.
  const drawLists = holdDrawnModuleLists();
  try {
    for (const plugin of loadOrder(retained)) await loadOne(store, plugin, failed, reads.get(plugin.entry.id)!);
  } finally {
    drawLists();
  }
  console.log('[Plugin] Finished loading pending plugins');
}
