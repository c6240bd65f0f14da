// Dependency checks and load order of a batch of plugins (dependencies name module ids).
import { isModuleRegistered } from '../../modules/host/moduleRegistry';
import type { PluginEntry, PluginManifest } from '../types';

export interface ReadPlugin {
  entry: PluginEntry;
  manifest: PluginManifest;
}

export function checkPluginDependencies(
  manifest: PluginManifest,
  batchIds: ReadonlySet<string>,
): { valid: boolean; missingDeps: string[] } {
  const missingDeps = (manifest.dependencies ?? []).filter((id) => !batchIds.has(id) && !isModuleRegistered(id));
  return { valid: missingDeps.length === 0, missingDeps };
}

/** Depth first in list order: each plugin after the plugins of the list it depends on. */
export function sortPluginsByDependencies(list: readonly ReadPlugin[]): ReadPlugin[] {
  const byId = new Map(list.map((p) => [p.manifest.id, p]));
  const done = new Set<string>();
  const onPath = new Set<string>();
  const ordered: ReadPlugin[] = [];
  const visit = (plugin: ReadPlugin): void => {
    const id = plugin.manifest.id;
    if (done.has(id)) return;
    if (onPath.has(id)) throw new Error(`Circular dependency detected involving plugin: ${id}`);
    onPath.add(id);
    for (const dependency of plugin.manifest.dependencies ?? []) {
      const inList = byId.get(dependency);
      if (inList) visit(inList);
      else if (!isModuleRegistered(dependency)) {
        console.warn(`[Plugin] Plugin "${id}" depends on unknown module "${dependency}"`);
      }
    }
    onPath.delete(id);
    done.add(id);
    ordered.push(plugin);
  };
  list.forEach(visit);
  return ordered;
}
