// What the start-up batch can read before it runs, while the page is still being laid out: the plugin
// rows, and as soon as they are in, the manifest of each enabled plugin, followed by its bundle and
// features.json as it arrives. The batch takes up the reads of the entries it loads and abandons the
// others; nothing is set, registered or logged before the batch runs. A read ahead is under the entry's
// abort controller, so an unload meanwhile aborts it as it would abort the batch's own read.
import { fetchPluginManifest } from '../sources';
import { usePluginsStore } from '../stores/plugins';
import { entryFromRecord } from '../stores/pluginRows';
import type { PluginEntry, PluginManifest } from '../types';
import { preparePluginLibraries } from './bundle';
import { readFeaturesFile, startPluginReads, type PluginReads } from './load';
import { abortControllers } from './state';

/** A manifest read, and once it is in, the reads that follow it. */
export interface ManifestRead {
  controller: AbortController;
  read: Promise<{ manifest: PluginManifest; reads: PluginReads }>;
}

const ahead = new Map<string, ManifestRead>();
let aheadBegun = false;
let batchBegun = false;

/**
 * Reads the entry's manifest under a controller of its own, its features.json beside it, and its bundle
 * as soon as the manifest, which names it, is in.
 */
export function readManifest(entry: PluginEntry): ManifestRead {
  const controller = new AbortController();
  abortControllers.set(entry.id, controller);
  const features = readFeaturesFile(entry);
  const read = fetchPluginManifest(entry, controller.signal).then((manifest) => ({
    manifest,
    reads: startPluginReads(entry, manifest, features),
  }));
  return { controller, read };
}

/** Starts the reads ahead of the batch; nothing once the batch has begun. */
export function readPendingPluginsAhead(): void {
  if (aheadBegun || batchBegun) return;
  aheadBegun = true;
  usePluginsStore()
    .readRowsAhead()
    .then((records) => {
      if (batchBegun) return;
      const entries = records.map(entryFromRecord).filter((entry) => entry?.enabled);
      // The libraries the bundles run with are asked for before the plugins' own files.
      if (entries.length > 0) preparePluginLibraries();
      for (const entry of entries) {
        if (!entry) continue;
        const early = readManifest(entry);
        early.read.catch(() => {}); // met by the batch, or never when it does not load the entry
        ahead.set(entry.id, early);
      }
    })
    .catch(() => {}); // the batch's own load of the rows reports it
}

/**
 * The batch begins with the entries it loads: it is handed the reads ahead of them, the others are
 * abandoned, and no read ahead starts after this.
 */
export function takeReadsAhead(loading: readonly PluginEntry[]): Map<string, ManifestRead> {
  batchBegun = true;
  const taken = new Map<string, ManifestRead>();
  for (const entry of loading) {
    const early = ahead.get(entry.id);
    if (early) taken.set(entry.id, early);
  }
  for (const [id, early] of ahead) {
    if (taken.has(id)) continue;
    early.controller.abort();
    if (abortControllers.get(id) === early.controller) abortControllers.delete(id);
  }
  ahead.clear();
  return taken;
}
