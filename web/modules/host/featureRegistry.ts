import { computed, ref, shallowRef } from 'vue';
import { getSetting, setSetting, SETTINGS_KEYS } from '../../services';
import type { FeaturesManifest, ModuleFeature } from './types';
import { onModulePurge } from './lifecycle';

const CATEGORY_RANK: Record<string, number> = { general: 0, advanced: 1, experimental: 2 };
// Categories outside the three known ones sort after them.
const UNKNOWN_CATEGORY_RANK = 3;

const features = shallowRef<ModuleFeature[]>([]);
const states = ref<Record<string, boolean>>({});
let loaded = false;
// The read under way, shared by the callers that wait for it.
let reading: Promise<void> | null = null;
// Choices the user made while the stored states could not be read: they go on top of the stored ones.
const unsaved = new Map<string, boolean>();

const rankOf = (category: string): number => CATEGORY_RANK[category] ?? UNKNOWN_CATEGORY_RANK;

function compareFeatures(a: ModuleFeature, b: ModuleFeature): number {
  return a.moduleId.localeCompare(b.moduleId) || rankOf(a.category) - rankOf(b.category) || a.name.localeCompare(b.name);
}

async function readFeatureStates(): Promise<void> {
  try {
    const stored = await getSetting(SETTINGS_KEYS.FEATURE_STATES);
    const kept = stored && typeof stored === 'object' && !Array.isArray(stored) ? (stored as Record<string, boolean>) : {};
    const next: Record<string, boolean> = { ...kept, ...Object.fromEntries(unsaved) };
    for (const feature of features.value) if (!(feature.id in next)) next[feature.id] = feature.default;
    states.value = next;
    unsaved.clear();
    loaded = true;
  } catch (error) {
    console.warn('[FeaturesRegistry] Failed to load feature states:', error);
  }
}

/**
 * Reads the stored states once. A failed read leaves the registry unloaded, so no save overwrites
 * what is stored; a later call, and every save, tries the read again first.
 */
export function loadFeatureStates(): Promise<void> {
  if (loaded) return Promise.resolve();
  reading ??= readFeatureStates().finally(() => {
    reading = null;
  });
  return reading;
}

async function writeFeatureStates(): Promise<void> {
  // Until the stored states were read, a save would overwrite the user's choices.
  if (!loaded) await loadFeatureStates();
  if (!loaded) return;
  try {
    await setSetting(SETTINGS_KEYS.FEATURE_STATES, { ...states.value });
  } catch (error) {
    console.warn('[FeaturesRegistry] Failed to save feature states:', error);
  }
}

// Saves run one after another, each writing the states as they are when it starts, so an earlier
// record never lands after a later one. A save that waits for its turn takes in every change made
// until it starts: a quick run of changes costs two writes.
let lastSave: Promise<void> = Promise.resolve();
let waitingSave: Promise<void> | null = null;

function saveFeatureStates(): Promise<void> {
  waitingSave ??= lastSave.then(() => {
    waitingSave = null;
    return writeFeatureStates();
  });
  lastSave = waitingSave;
  return waitingSave;
}

/** Settles when every save started so far has ended. */
export function featureStatesSaved(): Promise<void> {
  return lastSave;
}

export async function registerFeatures(manifest: FeaturesManifest): Promise<void> {
  const moduleName = manifest.module.name ?? manifest.module.id;
  const next = [...features.value];
  for (const feature of manifest.features) {
    if (next.some((f) => f.id === feature.id)) {
      console.warn(`[FeaturesRegistry] Feature "${feature.id}" already registered`);
      continue;
    }
    next.push({ ...feature, moduleId: manifest.module.id, moduleName });
    if (!(feature.id in states.value)) states.value[feature.id] = feature.default;
  }
  features.value = next.sort(compareFeatures);
  // Saved without the caller waiting: a plugin's load goes on while the states are written.
  void saveFeatureStates();
  console.log(`[FeaturesRegistry] Registered ${manifest.features.length} features from module: ${moduleName}`);
}

/** Removes a module's features; their states stay in the record. */
export function unregisterModuleFeatures(moduleId: string): void {
  if (!features.value.some((f) => f.moduleId === moduleId)) return;
  features.value = features.value.filter((f) => f.moduleId !== moduleId);
}

onModulePurge(unregisterModuleFeatures);

// A choice of the user's; while unloaded it is also kept to go on top of the stored states once read.
function choose(featureId: string, enabled: boolean): void {
  states.value[featureId] = enabled;
  if (!loaded) unsaved.set(featureId, enabled);
}

export async function setFeatureEnabled(featureId: string, enabled: boolean): Promise<void> {
  choose(featureId, enabled);
  await saveFeatureStates();
}

export async function resetAllFeatures(): Promise<void> {
  for (const feature of features.value) choose(feature.id, feature.default);
  await saveFeatureStates();
}

export const featuresByModule = computed(() => {
  const grouped: Record<string, { moduleName: string; features: ModuleFeature[] }> = {};
  for (const feature of features.value) {
    grouped[feature.moduleId] ??= { moduleName: feature.moduleName, features: [] };
    grouped[feature.moduleId].features.push(feature);
  }
  return grouped;
});

export const currentFeatureStates = computed(() => states.value);
