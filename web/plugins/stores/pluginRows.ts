// Rows of the plugins table for both plugin stores. The two stores share the table, so each row
// carries in its settings the store it belongs to, and each store reads back only its own rows.
import type { PluginRecord } from '../../services/records';
import type { NewPluginRecord } from '../../services/statements/plugins';
import type { LocalPluginEntry, PluginEntry, PluginSourceType } from '../types';

const OWNER_KEY = 'store';
export const SOURCE_ROWS = 'plugins';
export const DEVELOPMENT_ROWS = 'localPlugins';
const NO_VERSION = '0.0.0';

const SOURCE_TYPES: readonly PluginSourceType[] = ['github', 'gitlab', 'container', 'workspace', 'local'];

const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);
const count = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);
const ownedBy = (record: PluginRecord, store: string) => record.settings?.[OWNER_KEY] === store;

function sourceTypeOf(record: PluginRecord): PluginSourceType {
  const stored = record.settings?.sourceType;
  if (SOURCE_TYPES.includes(stored as PluginSourceType)) return stored as PluginSourceType;
  if (record.source === 'local') return 'container';
  return record.source === 'gitlab' ? 'gitlab' : 'github';
}

export function entryToRecord(entry: PluginEntry, now = new Date()): NewPluginRecord {
  const local = entry.sourceType === 'container' || entry.sourceType === 'workspace' || entry.sourceType === 'local';
  return {
    id: entry.id,
    name: entry.id,
    displayName: entry.name,
    description: entry.description,
    version: entry.version || NO_VERSION,
    source: local ? 'local' : entry.sourceType,
    sourceUrl: entry.url,
    sourceRef: entry.branch,
    containerId: entry.containerId,
    localPath: entry.containerPath,
    enabled: entry.enabled,
    sandboxed: true,
    settings: {
      [OWNER_KEY]: SOURCE_ROWS,
      icon: entry.icon,
      status: entry.status,
      error: entry.error,
      sourceType: entry.sourceType,
      environmentId: entry.environmentId,
      subfolder: entry.subfolder,
      localPath: entry.localPath,
      bundleSha256: entry.bundleHash,
    },
    installedAt: new Date(entry.addedAt),
    updatedAt: entry.updatedAt === undefined ? now : new Date(entry.updatedAt),
    lastEnabledAt: entry.enabled ? now : undefined,
  };
}

/** The entry of a row of the plugins store; every status reads back as "pending". */
export function entryFromRecord(record: PluginRecord): PluginEntry | null {
  if (!ownedBy(record, SOURCE_ROWS)) return null;
  const settings = record.settings ?? {};
  return {
    id: record.id,
    sourceType: sourceTypeOf(record),
    url: record.sourceUrl ?? '',
    branch: record.sourceRef || 'main',
    containerId: record.containerId,
    containerPath: record.localPath,
    environmentId: text(settings.environmentId),
    subfolder: text(settings.subfolder),
    localPath: text(settings.localPath),
    name: record.displayName || record.name,
    version: record.version === NO_VERSION ? undefined : record.version,
    description: record.description,
    icon: text(settings.icon),
    enabled: record.enabled,
    status: 'pending',
    error: text(settings.error),
    addedAt: record.installedAt.getTime(),
    updatedAt: record.updatedAt.getTime(),
    bundleHash: text(settings.bundleSha256),
  };
}

export function localEntryToRecord(entry: LocalPluginEntry, now = new Date()): NewPluginRecord {
  return {
    id: entry.id,
    name: entry.id,
    displayName: entry.name,
    description: entry.description,
    version: NO_VERSION,
    source: 'local',
    sourceUrl: entry.baseUrl,
    localPath: `/plugins/${entry.id}`,
    containerId: entry.containerId,
    enabled: entry.enabled,
    sandboxed: true,
    settings: {
      [OWNER_KEY]: DEVELOPMENT_ROWS,
      containerPort: entry.containerPort,
      icon: entry.icon,
      includesExample: entry.includesExample,
      status: entry.status,
      error: entry.error,
      lastStartedAt: entry.lastStartedAt,
    },
    installedAt: new Date(entry.createdAt),
    updatedAt: now,
    lastEnabledAt: entry.enabled ? now : undefined,
  };
}

/** The development plugin of a row of the localPlugins store; every status reads back as "stopped". */
export function localEntryFromRecord(record: PluginRecord): LocalPluginEntry | null {
  if (!ownedBy(record, DEVELOPMENT_ROWS)) return null;
  const settings = record.settings ?? {};
  const port = count(settings.containerPort) ?? 0;
  return {
    id: record.id,
    name: record.displayName || record.name,
    description: record.description ?? '',
    icon: text(settings.icon) ?? 'extension',
    containerId: record.containerId ?? '',
    containerPort: port,
    baseUrl: record.sourceUrl || `http://localhost:${port}`,
    status: 'stopped',
    enabled: record.enabled,
    error: text(settings.error),
    includesExample: settings.includesExample === true,
    createdAt: record.installedAt.getTime(),
    lastStartedAt: count(settings.lastStartedAt),
  };
}
