// Plugin manifests and the two kinds of plugin entries the stores hold.

/** quorvel-plugin.json: the four texts are required, the rest optional. */
export interface PluginManifest {
  id: string;
  name: string;
  version: string;
  entry: string;
  icon?: string;
  description?: string;
  dependencies?: string[];
}

export type PluginSourceType = 'github' | 'gitlab' | 'container' | 'workspace' | 'local';
export type PluginStatus = 'pending' | 'loading' | 'loaded' | 'error';

/** Where a plugin's files are read from. */
export interface PluginSource {
  sourceType: PluginSourceType;
  url: string;
  branch: string;
  environmentId?: string;
  subfolder?: string;
  localPath?: string;
}

/** A plugin added by address or folder (store `plugins`). */
export interface PluginEntry extends PluginSource {
  id: string;
  containerId?: string;
  containerPath?: string;
  name: string;
  version?: string;
  description?: string;
  icon?: string;
  enabled: boolean;
  status: PluginStatus;
  error?: string;
  addedAt: number;
  updatedAt?: number;
  /** SHA-256 (hex) of the bundle the user last confirmed; other bundles are not run. */
  bundleHash?: string;
}

export type LocalPluginStatus = 'stopped' | 'creating' | 'running' | 'error';

/** A development plugin the workspace service scaffolds, builds and serves (store `localPlugins`). */
export interface LocalPluginEntry {
  id: string;
  name: string;
  description: string;
  icon: string;
  containerId: string;
  containerPort: number;
  baseUrl: string;
  status: LocalPluginStatus;
  enabled: boolean;
  error?: string;
  includesExample: boolean;
  createdAt: number;
  lastStartedAt?: number;
}
