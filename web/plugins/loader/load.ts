// Loading, unloading and reloading one plugin entry. All operations on one entry hold its lock;
// an unload that meets a running operation leaves a request that the operation's next
// checkpoint honours. An entry's module and features are unregistered by the ids its load
// registered them under (the module id of the definition, the manifest id of the features).
import {
  isLifecycleInProgress,
  isModuleInLifecycle,
  isModuleRegistered,
  registerModule,
  unregisterModule,
} from '../../modules/host/moduleRegistry';
import { unregisterModuleFeatures } from '../../modules/host/featureRegistry';
import { FEATURES_FILE } from '../manifest';
import { fetchPluginManifest, loadPluginFeatures, readPluginFileAnswer, type PluginFileAnswer } from '../sources';
import { usePluginsStore } from '../stores/plugins';
import type { PluginEntry, PluginManifest, PluginSource } from '../types';
import { definitionFromBundle, readBundle, type BundleRead } from './bundle';
import {
  abortControllers,
  acquirePluginLock,
  isAbortError,
  locks,
  registeredIds,
  reloads,
  takeUnloadRequest,
  unloadRequests,
} from './state';

export const CHANGED_BUNDLE_TEXT = 'Plugin code has changed since it was confirmed. Reload the plugin to run it.';

export interface LoadOptions {
  /**
   * The user has just confirmed this plugin (added, created, reloaded or rebuilt it): its
   * bundle is recorded as the one to run. Any other load runs only that recorded bundle.
   */
  confirmed?: boolean;
}

/** The two files a load reads after the manifest, each to its end: its bundle and its features.json. */
export interface PluginReads {
  bundle: Promise<BundleRead>;
  features: Promise<PluginFileAnswer>;
}

/**
 * Starts reading a plugin's bundle and features.json, bodies included, so that the reads of several
 * plugins overlap while their loads still run one after the other, and a load finds its files read.
 * A read nobody takes up fails quietly.
 */
export function startPluginReads(
  source: PluginSource,
  manifest: PluginManifest,
  features: Promise<PluginFileAnswer> = readFeaturesFile(source),
): PluginReads {
  return { bundle: readBundle(source, manifest), features };
}

/** Reads a plugin's features.json; its name does not depend on the manifest, so it may be read beside it. */
export function readFeaturesFile(source: PluginSource): Promise<PluginFileAnswer> {
  const read = readPluginFileAnswer(source, FEATURES_FILE);
  read.catch(() => {});
  return read;
}

const messageOr = (error: unknown, fallback: string) => (error instanceof Error && error.message ? error.message : fallback);

/** Unregisters what the entry's load registered; nothing when it registered nothing. */
async function unregisterEntry(entryId: string): Promise<void> {
  const ids = registeredIds.get(entryId);
  registeredIds.delete(entryId);
  if (!ids) return;
  if (ids.moduleId) await unregisterModule(ids.moduleId);
  unregisterModuleFeatures(ids.manifestId);
}

/**
 * Everything after the manifest read, with the entry's lock held: the manifest's details, the
 * bundle (checked against the confirmed one), the features, the code, and the registration,
 * with the checkpoints C and D. Fails with the reason of an "error" status.
 */
export async function loadFromManifest(
  entryId: string,
  manifest: PluginManifest,
  options: LoadOptions,
  started?: PluginReads,
): Promise<void> {
  const store = usePluginsStore();
  void store.updatePluginFromManifest(entryId, manifest);
  const entry = store.getPlugin(entryId);
  if (!entry) return;
  const reads = started ?? startPluginReads(entry, manifest);
  const bundle = await reads.bundle;
  if (bundle.ok) {
    if (options.confirmed) void store.setBundleHash(entryId, bundle.hash);
    else if (bundle.hash !== entry.bundleHash) throw new Error(CHANGED_BUNDLE_TEXT);
  }
  await loadPluginFeatures(entry, manifest, () => reads.features);
  registeredIds.set(entryId, { manifestId: manifest.id });
  const definition = await definitionFromBundle(bundle, manifest);

  if (takeUnloadRequest(entryId)) {
    console.log(`[Plugin] ${entryId} unload requested during code load, aborting`);
    await unregisterEntry(entryId);
    void store.setPluginStatus(entryId, 'pending');
    return;
  }
  // A module id that is already taken stays with its owner: this entry then holds no module. The
  // id is recorded before the registration runs, so the plugin's own hooks cannot unload it.
  const taken = isModuleRegistered(definition.id);
  registeredIds.set(entryId, { manifestId: manifest.id, moduleId: taken ? undefined : definition.id });
  try {
    await registerModule(definition);
  } catch (error) {
    // Rolled back by the registry; the features stay registered.
    registeredIds.set(entryId, { manifestId: manifest.id });
    throw error;
  }

  if (takeUnloadRequest(entryId)) {
    console.log(`[Plugin] ${entryId} unload requested, unloading after registration`);
    await unregisterEntry(entryId);
    void store.setPluginStatus(entryId, 'pending');
    return;
  }
  void store.setPluginStatus(entryId, 'loaded');
  console.log(`[Plugin] Loaded: ${manifest.name} v${manifest.version}`);
}

/** Marks a failed load: "error" with its message, or "pending" after an aborted manifest read. */
export function recordLoadFailure(entry: PluginEntry, error: unknown): void {
  const store = usePluginsStore();
  unloadRequests.delete(entry.id);
  if (isAbortError(error)) {
    console.log(`[Plugin] ${entry.id} fetch aborted`);
    void store.setPluginStatus(entry.id, 'pending');
    return;
  }
  void store.setPluginStatus(entry.id, 'error', messageOr(error, 'Unknown error'));
  console.error(`[Plugin] Failed to load ${entry.url}:`, error);
}

export async function loadPlugin(entry: PluginEntry, options: LoadOptions = {}): Promise<void> {
  if (!entry.enabled) return;
  if (isLifecycleInProgress()) {
    console.error(
      `[Plugin] Cannot load plugin "${entry.id}" from within a module lifecycle callback. This would cause a deadlock. Schedule the load for later instead.`,
    );
    throw new Error('Cannot load plugin from within module lifecycle callback');
  }
  const id = entry.id;
  const store = usePluginsStore();
  const release = await acquirePluginLock(id);
  const controller = new AbortController();
  abortControllers.set(id, controller);
  try {
    const current = store.getPlugin(id);
    if (!current || !current.enabled) return;
    if (takeUnloadRequest(id)) {
      console.log(`[Plugin] ${id} unload requested, skipping load`);
      return;
    }
    void store.setPluginStatus(id, 'loading');
    const manifest = await fetchPluginManifest(current, controller.signal);
    if (takeUnloadRequest(id)) {
      console.log(`[Plugin] ${id} unload requested during load, aborting`);
      void store.setPluginStatus(id, 'pending');
      return;
    }
    await loadFromManifest(id, manifest, options);
  } catch (error) {
    recordLoadFailure(entry, error);
  } finally {
    if (abortControllers.get(id) === controller) abortControllers.delete(id);
    release();
  }
}

export async function unloadPlugin(entryId: string): Promise<void> {
  const moduleId = registeredIds.get(entryId)?.moduleId;
  if (moduleId && isModuleInLifecycle(moduleId)) {
    console.error(
      `[Plugin] Cannot unload plugin "${entryId}" from within its own lifecycle callback. This would cause a deadlock.`,
    );
    throw new Error('Cannot unload plugin from within its own lifecycle callback');
  }
  const read = abortControllers.get(entryId);
  if (read) {
    read.abort();
    abortControllers.delete(entryId);
  }
  if (locks.has(entryId)) {
    console.log(`[Plugin] ${entryId} has operation in progress, deferring unload`);
    unloadRequests.add(entryId);
    // Each operation that holds the plugin in turn (a load that waited for the lock, too) may
    // honour the request at one of its checkpoints.
    for (let holder = locks.get(entryId); holder && unloadRequests.has(entryId); holder = locks.get(entryId)) {
      await holder;
    }
    // Gone: an operation honoured it, or ended in a failure that dropped it.
    if (!takeUnloadRequest(entryId)) return;
  }
  const release = await acquirePluginLock(entryId);
  try {
    await unregisterEntry(entryId);
    console.log(`[Plugin] Unloaded: ${entryId}`);
  } finally {
    release();
  }
}

/** Unloads and loads the entry again, confirming the bundle it now has. */
export async function reloadPlugin(entryId: string): Promise<void> {
  if (isLifecycleInProgress()) {
    console.error(
      `[Plugin] Cannot reload plugin "${entryId}" from within a module lifecycle callback. This would cause a deadlock.`,
    );
    throw new Error('Cannot reload plugin from within module lifecycle callback');
  }
  if (reloads.has(entryId)) {
    console.warn(`[Plugin] ${entryId} is already reloading, skipping`);
    return;
  }
  const store = usePluginsStore();
  const entry = store.getPlugin(entryId);
  if (!entry) {
    console.warn(`[Plugin] Plugin not found: ${entryId}`);
    return;
  }
  reloads.add(entryId);
  try {
    if (entry.status === 'loaded' || registeredIds.has(entryId)) await unloadPlugin(entryId);
    const again = store.getPlugin(entryId);
    if (!again) {
      console.warn(`[Plugin] Plugin ${entryId} was removed during reload`);
      return;
    }
    void store.setPluginStatus(entryId, 'pending');
    await loadPlugin(again, { confirmed: true });
  } finally {
    reloads.delete(entryId);
  }
}
