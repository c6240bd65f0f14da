// A plugin's compiled bundle: reading it, its SHA-256, and running it into a module definition.
import { markRaw, type Component } from 'vue';
import { kitComponentsRegistered } from '../../app/components/globalComponents';
import type { ModuleDefinition } from '../../modules/host/types';
import { entryFile } from '../manifest';
import { fetchPluginFile } from '../sources';
import type { PluginManifest, PluginSource } from '../types';
import { placeholderDefinition } from './placeholder';

export type BundleRead = { ok: true; code: string; hash: string } | { ok: false; error: unknown };

export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

/** Reads the bundle the manifest names; a failure is kept, to be shown by the placeholder. */
export async function readBundle(source: PluginSource, manifest: PluginManifest): Promise<BundleRead> {
  try {
    const response = await fetchPluginFile(source, entryFile(manifest));
    if (!response.ok) throw new Error(`Failed to fetch plugin bundle: ${response.status}`);
    const code = await response.text();
    return { ok: true, code, hash: await sha256Hex(code) };
  } catch (error) {
    return { ok: false, error };
  }
}

/** The SHA-256 of the bundle a source serves now, or nothing when it cannot be read. */
export async function bundleHashOf(source: PluginSource, manifest: PluginManifest): Promise<string | undefined> {
  const bundle = await readBundle(source, manifest);
  return bundle.ok ? bundle.hash : undefined;
}

type PluginLibraries = (typeof import('./libraries'))['pluginLibraries'];

// The libraries once their chunk has run: later bundles take them without waiting for the chunk again.
let libraries: PluginLibraries | undefined;
let librariesLoad: Promise<PluginLibraries> | undefined;

function loadPluginLibraries(): Promise<PluginLibraries> {
  librariesLoad ??= import('./libraries').then(
    (chunk) => (libraries = chunk.pluginLibraries),
    (error: unknown) => {
      // The next bundle asks for the chunk again.
      librariesLoad = undefined;
      throw error;
    },
  );
  return librariesLoad;
}

/** Starts fetching the libraries bundles run with, ahead of the first bundle; a failure shows when one runs. */
export function preparePluginLibraries(): void {
  loadPluginLibraries().catch(() => {});
}

/**
 * Runs a bundle as the body of (exports, require, Vue, Pinia, Quasar) and gives what it puts
 * in `exports.default`. `require` knows the three libraries by their package names. The kit's components
 * are registered under their global names before it runs.
 */
export async function runBundle(code: string, file: string): Promise<unknown> {
  const [pluginLibraries] = await Promise.all([libraries ?? loadPluginLibraries(), kitComponentsRegistered()]);
  const known: Record<string, unknown> = { ...pluginLibraries };
  const require = (name: string): unknown => {
    if (Object.prototype.hasOwnProperty.call(known, name)) return known[name];
    console.warn(`[Plugin] Plugin tried to require unknown dependency: ${name}`);
    return {};
  };
  const exports: Record<string, unknown> = {};
  const body = new Function('exports', 'require', 'Vue', 'Pinia', 'Quasar', `${code}\n//# sourceURL=quorvel-plugin:///${file}`);
  body(exports, require, pluginLibraries.vue, pluginLibraries.pinia, pluginLibraries.quasar);
  return exports.default;
}

const COMPONENT_FIELDS = ['navigationComponent', 'mainComponent', 'contextComponent'] as const;

function isValidDefinition(value: unknown): value is ModuleDefinition {
  if (!value || typeof value !== 'object') return false;
  const definition = value as Record<string, unknown>;
  const named = (field: string) => typeof definition[field] === 'string' && definition[field] !== '';
  return named('id') && named('name') && COMPONENT_FIELDS.some((field) => definition[field]);
}

async function definitionOf(code: string, manifest: PluginManifest): Promise<ModuleDefinition> {
  const exported = await runBundle(code, entryFile(manifest));
  if (exported === undefined || exported === null) throw new Error('Plugin does not export a default ModuleDefinition');
  if (!isValidDefinition(exported)) {
    throw new Error('Invalid plugin definition: missing required fields (id, name, and at least one component)');
  }
  for (const field of COMPONENT_FIELDS) {
    const component = exported[field];
    if (component) exported[field] = markRaw(component as Component & object);
  }
  return exported;
}

/** The plugin's own definition, or its placeholder when the bundle cannot be read or run; never fails. */
export async function definitionFromBundle(bundle: BundleRead, manifest: PluginManifest): Promise<ModuleDefinition> {
  try {
    if (!bundle.ok) throw bundle.error;
    return await definitionOf(bundle.code, manifest);
  } catch (error) {
    console.error(`[Plugin] Failed to load ${manifest.name}:`, error);
    return placeholderDefinition(manifest, error);
  }
}

export async function loadPluginCode(source: PluginSource, manifest: PluginManifest): Promise<ModuleDefinition> {
  return definitionFromBundle(await readBundle(source, manifest), manifest);
}
