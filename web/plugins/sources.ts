// Reading a plugin's files from each kind of source, and validating a source before it is added.
import {
  readLocalPluginFile,
  readWorkspacePluginFile,
  validateLocalPlugin as requestLocalValidation,
  type PluginValidation,
} from '../services/clients/pluginFiles';
import { messageOf } from '../services/errors';
import { registerFeatures } from '../modules/host/featureRegistry';
import type { FeaturesManifest } from '../modules/host/types';
import { GITHUB_HOST, GITHUB_RAW_BASE, GITLAB_BASE, GITLAB_HOST, hostSegments, isLoopbackAddress } from './addresses';
import { FEATURES_FILE, MANIFEST_FILE, missingManifestFields, toManifest } from './manifest';
import type { PluginManifest, PluginSource } from './types';

export type { PluginValidation } from '../services/clients/pluginFiles';

const githubRawUrl = (owner: string, repo: string, branch: string, file: string) =>
  `${GITHUB_RAW_BASE}/${owner}/${repo}/${branch}/${file}`;
const gitlabRawUrl = (owner: string, repo: string, branch: string, file: string) =>
  `${GITLAB_BASE}/${owner}/${repo}/-/raw/${branch}/${file}`;
const underBase = (base: string, file: string) => `${base.replace(/\/$/, '')}/${file}`;

/** The address of a plugin file for the remote kinds (workspace and local entries are read by the service). */
export function pluginFileUrl(source: PluginSource, file: string): string {
  switch (source.sourceType) {
    case 'github': {
      const at = hostSegments(source.url, GITHUB_HOST);
      if (!at) throw new Error(`Invalid GitHub URL: ${source.url}`);
      return githubRawUrl(at.owner, at.repo, source.branch, file);
    }
    case 'gitlab': {
      const at = hostSegments(source.url, GITLAB_HOST);
      if (!at) throw new Error(`Invalid GitLab URL: ${source.url}`);
      return gitlabRawUrl(at.owner, at.repo, source.branch, file);
    }
    case 'container':
      return underBase(source.url, file);
    case 'workspace':
      return `workspace://${source.environmentId}/${file}`;
    case 'local':
      return `local://${source.localPath}/${file}`;
    default:
      throw new Error(`Unsupported source type: ${String((source as { sourceType: unknown }).sourceType)}`);
  }
}

const contentResponse = (content: string) =>
  new Response(content, { status: 200, headers: { 'Content-Type': 'application/octet-stream' } });

export async function fetchWorkspacePluginFile(source: PluginSource, file: string, signal?: AbortSignal): Promise<Response> {
  if (!source.environmentId) throw new Error('Workspace plugin missing environmentId');
  const path = source.subfolder ? `/${source.subfolder}/${file}` : `/${file}`;
  return contentResponse(await readWorkspacePluginFile(source.environmentId, path, file, signal));
}

export async function fetchLocalPluginFile(source: PluginSource, file: string, signal?: AbortSignal): Promise<Response> {
  if (!source.localPath) throw new Error('Local plugin missing localPath');
  return contentResponse(await readLocalPluginFile(source.localPath, file, signal));
}

const readByService = (source: PluginSource) => source.sourceType === 'workspace' || source.sourceType === 'local';

/** A plugin file's answer with its body already read: the status, and the text of an OK answer. */
export interface PluginFileAnswer {
  status: number;
  ok: boolean;
  text: string;
}

/**
 * Any file of a plugin. The remote kinds revalidate with their server, so a reload sees a
 * changed file at once.
 */
export function fetchPluginFile(source: PluginSource, file: string, signal?: AbortSignal): Promise<Response> {
  if (source.sourceType === 'workspace') return fetchWorkspacePluginFile(source, file, signal);
  if (source.sourceType === 'local') return fetchLocalPluginFile(source, file, signal);
  return fetch(pluginFileUrl(source, file), { signal, cache: 'no-cache' });
}

/**
 * Reads a plugin file to its end. A read ahead of its use holds the text, so that its user no longer
 * waits for the body to be read.
 */
export async function readPluginFileAnswer(source: PluginSource, file: string): Promise<PluginFileAnswer> {
  const response = await fetchPluginFile(source, file);
  return { status: response.status, ok: response.ok, text: response.ok ? await response.text() : '' };
}

export async function fetchPluginManifest(source: PluginSource, signal?: AbortSignal): Promise<PluginManifest> {
  const response = await fetchPluginFile(source, MANIFEST_FILE, signal);
  if (!response.ok) throw new Error(`Failed to fetch manifest: ${response.status} ${response.statusText}`);
  return toManifest(await response.json());
}

/**
 * Registers the plugin's features.json, when it has a valid one; every other outcome is only logged.
 * `read` gives the file's answer: by default it is asked for now.
 */
export async function loadPluginFeatures(
  source: PluginSource,
  manifest: PluginManifest,
  read: () => Promise<PluginFileAnswer> = () => readPluginFileAnswer(source, FEATURES_FILE),
): Promise<void> {
  const name = manifest.name;
  const absent = () => console.log(`[Plugin] No features.json found for ${name} (optional)`);
  try {
    let response: PluginFileAnswer;
    if (readByService(source)) {
      try {
        response = await read();
      } catch {
        absent();
        return;
      }
    } else {
      response = await read();
      if (response.status === 404) {
        absent();
        return;
      }
      if (!response.ok) {
        console.warn(`[Plugin] Failed to fetch features.json: ${response.status}`);
        return;
      }
    }
    const declared = JSON.parse(response.text) as Partial<FeaturesManifest> | null;
    if (!declared?.module?.id || !declared.features) {
      console.warn(`[Plugin] Invalid features.json format for ${name}`);
      return;
    }
    let module = declared.module;
    if (module.id !== manifest.id) {
      console.warn(`[Plugin] features.json module ID mismatch: expected ${manifest.id}, got ${module.id}`);
      module = { ...module, id: manifest.id };
    }
    await registerFeatures({ module, features: declared.features });
    console.log(`[Plugin] Loaded ${declared.features.length} features for ${name}`);
  } catch (error) {
    console.warn(`[Plugin] Error loading features for ${name}:`, error);
  }
}

function repositoryManifestUrl(address: string, branch: string): string {
  const github = hostSegments(address, GITHUB_HOST);
  if (github) return githubRawUrl(github.owner, github.repo, branch, MANIFEST_FILE);
  const gitlab = hostSegments(address, GITLAB_HOST);
  if (gitlab) return gitlabRawUrl(gitlab.owner, gitlab.repo, branch, MANIFEST_FILE);
  if (isLoopbackAddress(address)) return underBase(address, MANIFEST_FILE);
  throw new Error(`Unsupported Git host or URL: ${address}`);
}

/** Reads the manifest of a repository or development container before it is added. */
export async function validatePluginRepository(
  address: string,
  branch = 'main',
): Promise<{ valid: true; manifest: PluginManifest } | { valid: false; error: string }> {
  try {
    const response = await fetch(repositoryManifestUrl(address, branch), { cache: 'no-cache' });
    if (response.status === 404) return { valid: false, error: 'No quorvel-plugin.json found in repository' };
    if (!response.ok) return { valid: false, error: `Failed to fetch manifest: ${response.status}` };
    const parsed: unknown = await response.json();
    const missing = missingManifestFields(parsed);
    if (missing.length > 0) return { valid: false, error: `Invalid manifest: missing ${missing.join(', ')}` };
    return { valid: true, manifest: toManifest(parsed) };
  } catch (error) {
    return { valid: false, error: messageOf(error, 'Failed to validate repository') };
  }
}

/** Asks the service whether a folder holds a plugin. */
export async function validateLocalPlugin(folder: string): Promise<PluginValidation> {
  try {
    return await requestLocalValidation(folder);
  } catch (error) {
    return { valid: false, error: messageOf(error, 'Failed to validate local plugin') };
  }
}
