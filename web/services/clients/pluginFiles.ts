// Plugin file reads, validation and per-plugin settings (plain fetch).
import { DEFAULT_PLUGIN_CREDENTIAL, getLocalServiceUrl, getServiceBaseUrl } from '../config';

function errorField(body: unknown): string | undefined {
  const error = body && typeof body === 'object' ? (body as { error?: unknown }).error : undefined;
  return typeof error === 'string' && error ? error : undefined;
}

async function bodyOrNull(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}

// A file of a workspace plugin, read from its environment; `path` is "/<subfolder>/<file>" or "/<file>".
export async function readWorkspacePluginFile(environmentId: string, path: string, file: string, signal?: AbortSignal) {
  const url = `${getServiceBaseUrl()}/files/${environmentId}/read?path=${encodeURIComponent(path)}`;
  const response = await fetch(url, { signal });
  if (!response.ok) throw new Error(`Failed to fetch ${file}: ${response.status} ${response.statusText}`);
  return ((await response.json()) as { content: string }).content;
}

// A file of a plugin in a local folder, never served from a cache.
export async function readLocalPluginFile(folder: string, file: string, signal?: AbortSignal) {
  const path = encodeURIComponent(`${folder}/${file}`);
  const url = `${getServiceBaseUrl()}/plugins/local/read?path=${path}&_t=${Date.now()}`;
  const response = await fetch(url, { signal, cache: 'no-store' });
  if (!response.ok) {
    const error = errorField(await bodyOrNull(response));
    throw new Error(`Failed to fetch ${file}: ${error ?? response.statusText}`);
  }
  return ((await response.json()) as { content: string }).content;
}

export interface PluginValidation {
  valid: boolean;
  error?: string;
  manifest?: Record<string, unknown>;
  /** SHA-256 of the bundle the manifest names, when the service could read it. */
  bundleHash?: string;
}

export async function validateLocalPlugin(path: string): Promise<PluginValidation> {
  const response = await fetch(`${getServiceBaseUrl()}/plugins/local/validate?path=${encodeURIComponent(path)}`);
  if (!response.ok) {
    const error = errorField(await bodyOrNull(response));
    throw new Error(error ?? `Request failed: ${response.status}`);
  }
  return (await response.json()) as PluginValidation;
}

/**
 * The user confirmed a local plugin folder: the service reads the files of the folders it was
 * told of this way only (a row of the plugins table names no folder it reads). Fails with the
 * service's reason, for instance a folder without a valid manifest.
 */
export async function confirmLocalPluginFolder(path: string): Promise<void> {
  const response = await fetch(`${getServiceBaseUrl()}/plugins/local/folders`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ path }),
  });
  if (!response.ok) {
    const error = errorField(await bodyOrNull(response));
    throw new Error(error ?? `Request failed: ${response.status}`);
  }
}

/** The local plugin of this folder was removed: the service reads the folder no more. */
export async function forgetLocalPluginFolder(path: string): Promise<void> {
  const response = await fetch(`${getServiceBaseUrl()}/plugins/local/folders?path=${encodeURIComponent(path)}`, {
    method: 'DELETE',
  });
  if (!response.ok) throw new Error(errorField(await bodyOrNull(response)) ?? `Request failed: ${response.status}`);
}

function pluginCredential(): string {
  let stored: string | null;
  try {
    stored = globalThis.localStorage?.getItem('quorvel-token') ?? null;
  } catch {
    stored = null;
  }
  return stored ?? DEFAULT_PLUGIN_CREDENTIAL;
}

// A plugin's own settings; null when they cannot be read.
export async function getPluginSettings(pluginId: string): Promise<Record<string, unknown> | null> {
  try {
    const response = await fetch(`${getLocalServiceUrl()}/plugins/${pluginId}/settings`, {
      headers: { Authorization: `Bearer ${pluginCredential()}` },
    });
    if (!response.ok) return null;
    return ((await response.json()) as { settings?: Record<string, unknown> | null }).settings ?? null;
  } catch {
    return null;
  }
}

export async function savePluginSettings(pluginId: string, settings: Record<string, unknown>): Promise<void> {
  const response = await fetch(`${getLocalServiceUrl()}/plugins/${pluginId}/settings`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${pluginCredential()}` },
    body: JSON.stringify({ settings }),
  });
  if (!response.ok) throw new Error(`Failed to save settings: ${response.statusText}`);
}
