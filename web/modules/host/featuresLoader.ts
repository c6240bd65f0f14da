import { featureStatesSaved, registerFeatures } from './featureRegistry';
import type { FeaturesManifest } from './types';

type ManifestLoader = () => Promise<unknown>;

// Every module folder may carry a features.json; each is loaded on demand.
const carriedManifests: Record<string, ManifestLoader> = Object.fromEntries(
  Object.entries(import.meta.glob('../*/features.json', { import: 'default' })).map(([path, load]) => [
    path.replace(/^\.\.\//, './'),
    load as ManifestLoader,
  ]),
);

const TEMPLATE_MODULE_ID = 'template';

function isManifest(value: unknown): value is FeaturesManifest {
  const manifest = value as Partial<FeaturesManifest> | null;
  return Boolean(manifest?.module?.id) && Array.isArray(manifest?.features);
}

async function registerManifestAt(path: string, value: unknown): Promise<void> {
  if (!isManifest(value)) {
    console.warn(`[FeaturesLoader] Invalid features.json at ${path}`, value);
    return;
  }
  if (value.module.id === TEMPLATE_MODULE_ID) return;
  console.log(`[FeaturesLoader] Loading features from: ${path}`);
  await registerFeatures(value);
}

/** Registers the carried manifests; tests may hand in their own loaders. */
export async function loadAllModuleFeatures(manifests: Record<string, ManifestLoader> = carriedManifests): Promise<void> {
  console.log('[FeaturesLoader] Discovering module features...');
  for (const [path, load] of Object.entries(manifests)) {
    try {
      await registerManifestAt(path, await load());
    } catch (error) {
      console.error(`[FeaturesLoader] Failed to load ${path}:`, error);
    }
  }
  await featureStatesSaved();
  console.log('[FeaturesLoader] Feature discovery complete');
}

export function hasModuleFeatures(): boolean {
  return Object.keys(carriedManifests).length > 0;
}
