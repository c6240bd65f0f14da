import { computed, ref, shallowRef } from 'vue';
import { getSetting, setSetting, SETTINGS_KEYS } from '../../services';
import type { FeaturesManifest, ModuleFeature } from './types';

const CATEGORY_RANK: Record<string, number> = { general: 0, advanced: 1, experimental: 2 };
// Categories outside the three known ones sort after them.
const UNKNOWN_CATEGORY_RANK = 3;

const features = shallowRef<ModuleFeature[]>([]);
const states = ref<Record<string, boolean>>({});
let loaded = false;

const rankOf = (category: string): number => CATEGORY_RANK[category] ?? UNKNOWN_CATEGORY_RANK;

function compareFeatures(a: ModuleFeature, b: ModuleFeature): number {
  return (
    a.moduleId.localeCompare(b.moduleId) ||
    rankOf(a.category) - rankOf(b.category) ||
    a.name.localeCompare(b.name)
  );
}

async function saveFeatureStates(): Promise<void> {
  // Until the stored states were read, a save would overwrite the user's choices.
  if (!loaded) return;
  try {
    await setSetting(SETTINGS_KEYS.FEATURE_STATES, { ...states.value });
  } catch (error) {
    console.warn('[FeaturesRegistry] Failed to save feature states:', error);
  }
}

/**
 * Reads the stored states once. A failed read leaves the registry unloaded, so no later
 * save overwrites what is stored; a later call tries again.
 */
export async function loadFeatureStates(): Promise<void> {
  if (loaded) return;
  try {
    const stored = await getSetting(SETTINGS_KEYS.FEATURE_STATES);
    if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
      states.value = { ...(stored as Record<string, boolean>) };
    }
    loaded = true;
  } catch (error) {
    console.warn('[FeaturesRegistry] Failed to load feature states:', error);
  }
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
  await saveFeatureStates();
  console.log(`[FeaturesRegistry] Registered ${manifest.features.length} features from module: ${moduleName}`);
}

/** Removes a module's features; their states stay in the record. */
export function unregisterModuleFeatures(moduleId: string): void {
  if (!features.value.some((f) => f.moduleId === moduleId)) return;
  features.value = features.value.filter((f) => f.moduleId !== moduleId);
}

export async function setFeatureEnabled(featureId: string, enabled: boolean): Promise<void> {
  states.value[featureId] = enabled;
  await saveFeatureStates();
}

export async function resetAllFeatures(): Promise<void> {
  for (const feature of features.value) states.value[feature.id] = feature.default;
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
