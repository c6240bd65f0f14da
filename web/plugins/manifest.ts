// The plugin manifest: reading it and telling what it lacks.
import type { PluginManifest } from './types';

export const MANIFEST_FILE = 'quorvel-plugin.json';
export const FEATURES_FILE = 'features.json';

const REQUIRED_FIELDS = ['id', 'name', 'version', 'entry'] as const;

const isPresent = (value: unknown): boolean => typeof value === 'string' && value !== '';

/** The required fields a parsed manifest lacks, in the order id, name, version, entry; empty texts count as missing. */
export function missingManifestFields(value: unknown): string[] {
  const record = value && typeof value === 'object' ? (value as Record<string, unknown>) : {};
  return REQUIRED_FIELDS.filter((field) => !isPresent(record[field]));
}

/** The manifest in a parsed quorvel-plugin.json, or the error that names the required fields. */
export function toManifest(value: unknown): PluginManifest {
  if (missingManifestFields(value).length > 0) {
    throw new Error('Invalid manifest: missing required fields (id, name, version, entry)');
  }
  const record = value as Record<string, unknown>;
  const text = (field: string) => (isPresent(record[field]) ? (record[field] as string) : undefined);
  const dependencies = Array.isArray(record.dependencies)
    ? record.dependencies.filter((d): d is string => typeof d === 'string')
    : undefined;
  return {
    id: record.id as string,
    name: record.name as string,
    version: record.version as string,
    entry: record.entry as string,
    icon: text('icon'),
    description: text('description'),
    dependencies,
  };
}

/** The bundle's path inside the plugin folder. */
export function entryFile(manifest: PluginManifest): string {
  return manifest.entry.replace(/^\.\//, '');
}
