import { beforeEach, describe, expect, it, vi } from 'vitest';
import { registerFeatures } from '../modules/host/featureRegistry';
import { installPluginFetch, type PluginFetch } from './testing/pluginFetch';
import {
  fetchLocalPluginFile,
  fetchPluginManifest,
  fetchWorkspacePluginFile,
  loadPluginFeatures,
  pluginFileUrl,
  validatePluginRepository,
} from './sources';
import type { PluginManifest, PluginSource } from './types';

vi.mock('../modules/host/featureRegistry', () => ({ registerFeatures: vi.fn(async () => undefined) }));

const SERVICE = 'http://localhost:4446';
const RAW = 'https://raw.githubusercontent.com';
const MANIFEST = { id: 'hello', name: 'Hello', version: '1.0.0', entry: './dist/index.js' };

let net: PluginFetch;
beforeEach(() => {
  vi.restoreAllMocks();
  vi.mocked(registerFeatures).mockClear();
  net = installPluginFetch();
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

const source = (fields: Partial<PluginSource>): PluginSource => ({ sourceType: 'github', url: '', branch: 'main', ...fields });

describe('pluginFileUrl', () => {
  it.each<[string, Partial<PluginSource>, string]>([
    ['github', { url: 'https://github.com/acme/tools' }, `${RAW}/acme/tools/main/f.json`],
    [
      'github at a branch, segments ending at "/"',
      { url: 'https://github.com/acme/tools/tree/x', branch: 'dev' },
      `${RAW}/acme/tools/dev/f.json`,
    ],
    ['gitlab', { sourceType: 'gitlab', url: 'https://gitlab.com/group/tool' }, 'https://gitlab.com/group/tool/-/raw/main/f.json'],
    ['container', { sourceType: 'container', url: 'http://localhost:3001' }, 'http://localhost:3001/f.json'],
    [
      'container with a trailing "/"',
      { sourceType: 'container', url: 'http://localhost:3001/p/' },
      'http://localhost:3001/p/f.json',
    ],
    ['workspace', { sourceType: 'workspace', environmentId: 'env-1' }, 'workspace://env-1/f.json'],
    ['local', { sourceType: 'local', localPath: '/src/p' }, 'local:///src/p/f.json'],
  ])('%s', (_label, fields, url) => {
    expect(pluginFileUrl(source(fields), 'f.json')).toBe(url);
  });

  it.each<[string, Partial<PluginSource>, string]>([
    ['a GitHub address without a repository', { url: 'https://github.com/acme' }, 'Invalid GitHub URL: https://github.com/acme'],
    [
      'a GitLab address without a repository',
      { sourceType: 'gitlab', url: 'https://gitlab.com/' },
      'Invalid GitLab URL: https://gitlab.com/',
    ],
    ['an unknown kind', { sourceType: 'ftp' as PluginSource['sourceType'] }, 'Unsupported source type: ftp'],
  ])('refuses %s', (_label, fields, message) => {
    expect(() => pluginFileUrl(source(fields), 'f.json')).toThrow(message);
  });
});

describe('validatePluginRepository', () => {
  it.each<[string, string, string, { status?: number; body?: unknown }, object]>([
    [
      'a GitHub repository',
      'https://github.com/acme/tools',
      `${RAW}/acme/tools/main/quorvel-plugin.json`,
      { body: MANIFEST },
      { valid: true, manifest: { id: 'hello' } },
    ],
    [
      '".git" kept in the repository name',
      'https://github.com/acme/tools.git',
      `${RAW}/acme/tools.git/main/quorvel-plugin.json`,
      { body: MANIFEST },
      { valid: true },
    ],
    [
      'a GitLab repository',
      'https://gitlab.com/g/t',
      'https://gitlab.com/g/t/-/raw/main/quorvel-plugin.json',
      { body: MANIFEST },
      { valid: true },
    ],
    [
      'a container with "/"',
      'http://127.0.0.1:4000/p/',
      'http://127.0.0.1:4000/p/quorvel-plugin.json',
      { body: MANIFEST },
      { valid: true },
    ],
    [
      'no manifest',
      'http://localhost:4000',
      'http://localhost:4000/quorvel-plugin.json',
      { status: 404 },
      { valid: false, error: 'No quorvel-plugin.json found in repository' },
    ],
    [
      'a failing server',
      'http://localhost:4000',
      'http://localhost:4000/quorvel-plugin.json',
      { status: 500 },
      { valid: false, error: 'Failed to fetch manifest: 500' },
    ],
    [
      'an empty version',
      'http://localhost:4000',
      'http://localhost:4000/quorvel-plugin.json',
      { body: { ...MANIFEST, version: '' } },
      { valid: false, error: 'Invalid manifest: missing version' },
    ],
    [
      'several missing fields',
      'http://localhost:4000',
      'http://localhost:4000/quorvel-plugin.json',
      { body: { name: 'x', version: '1' } },
      { valid: false, error: 'Invalid manifest: missing id, entry' },
    ],
  ])('%s', async (_label, address, url, answer, expected) => {
    net.routes.set(url, answer);
    expect(await validatePluginRepository(address)).toMatchObject(expected);
    expect(net.requests.map((r) => r.url)).toEqual([url]);
  });

  it.each([
    ['a foreign host with a port', 'http://example.org:8080/p'],
    ['a foreign host that mentions localhost', 'https://localhost.example.org/p'],
  ])('fetches nothing for %s', async (_label, address) => {
    expect(await validatePluginRepository(address)).toEqual({ valid: false, error: `Unsupported Git host or URL: ${address}` });
    expect(net.requests).toEqual([]);
  });
});

describe('reading plugin files', () => {
  it('reads a workspace file below its subfolder', async () => {
    const url = `${SERVICE}/files/env-1/read?path=${encodeURIComponent('/tools/plugin/quorvel-plugin.json')}`;
    net.routes.set(url, { body: { content: JSON.stringify(MANIFEST) } });
    const entry = source({ sourceType: 'workspace', environmentId: 'env-1', subfolder: 'tools/plugin' });
    expect(await fetchPluginManifest(entry)).toMatchObject({ id: 'hello', entry: './dist/index.js' });
    await expect(fetchWorkspacePluginFile(source({ sourceType: 'workspace' }), 'x')).rejects.toThrow(
      'Workspace plugin missing environmentId',
    );
  });

  it('reads a local file past every cache, a new stamp each time', async () => {
    vi.spyOn(Date, 'now').mockReturnValueOnce(1000).mockReturnValueOnce(1001);
    net.routes.set(`${SERVICE}/plugins/local/read?path=${encodeURIComponent('/src/p/a.js')}&_t=1000`, {
      body: { content: 'one' },
    });
    net.routes.set(`${SERVICE}/plugins/local/read?path=${encodeURIComponent('/src/p/a.js')}&_t=1001`, {
      status: 403,
      body: { error: 'Path is outside the plugin folders' },
    });
    const entry = source({ sourceType: 'local', localPath: '/src/p' });
    expect(await (await fetchLocalPluginFile(entry, 'a.js')).text()).toBe('one');
    await expect(fetchLocalPluginFile(entry, 'a.js')).rejects.toThrow('Failed to fetch a.js: Path is outside the plugin folders');
    expect(net.requests.map((r) => r.init.cache)).toEqual(['no-store', 'no-store']);
    await expect(fetchLocalPluginFile(source({ sourceType: 'local' }), 'x')).rejects.toThrow('Local plugin missing localPath');
  });

  it.each<[string, { status?: number; statusText?: string; body?: unknown }, string]>([
    ['a missing manifest', { status: 404, statusText: 'Not Found' }, 'Failed to fetch manifest: 404 Not Found'],
    [
      'a manifest without an entry',
      { body: { ...MANIFEST, entry: '' } },
      'Invalid manifest: missing required fields (id, name, version, entry)',
    ],
  ])('refuses %s', async (_label, answer, message) => {
    net.routes.set('http://localhost:4000/quorvel-plugin.json', answer);
    await expect(fetchPluginManifest(source({ sourceType: 'container', url: 'http://localhost:4000' }))).rejects.toThrow(message);
  });
});

describe('loadPluginFeatures', () => {
  const container = source({ sourceType: 'container', url: 'http://localhost:4000' });
  const manifest: PluginManifest = { ...MANIFEST };
  const FEATURES = 'http://localhost:4000/features.json';
  const declared = (moduleId: string) => ({
    module: { id: moduleId, name: 'Hello' },
    features: [{ id: 'f', name: 'F', description: '', default: true, category: 'general' }],
  });

  it('registers a features.json whose module id differs under the manifest id, with a warning', async () => {
    net.routes.set(FEATURES, { body: declared('other') });
    await loadPluginFeatures(container, manifest);
    expect(console.warn).toHaveBeenCalledWith('[Plugin] features.json module ID mismatch: expected hello, got other');
    expect(vi.mocked(registerFeatures).mock.calls[0]![0].module.id).toBe('hello');
    expect(console.log).toHaveBeenCalledWith('[Plugin] Loaded 1 features for Hello');
  });

  it.each<[string, PluginSource, { status?: number; body?: unknown }, 'log' | 'warn', string]>([
    ['none served', container, { status: 404 }, 'log', '[Plugin] No features.json found for Hello (optional)'],
    ['a failing server', container, { status: 503 }, 'warn', '[Plugin] Failed to fetch features.json: 503'],
    [
      'no features list',
      container,
      { body: { module: { id: 'hello' } } },
      'warn',
      '[Plugin] Invalid features.json format for Hello',
    ],
    [
      'a local folder without one',
      source({ sourceType: 'local', localPath: '/src/p' }),
      { status: 500 },
      'log',
      '[Plugin] No features.json found for Hello (optional)',
    ],
  ])('registers nothing for %s', async (_label, entry, answer, level, line) => {
    net.routes.set(FEATURES, answer);
    await loadPluginFeatures(entry, manifest);
    expect(console[level]).toHaveBeenCalledWith(line);
    expect(registerFeatures).not.toHaveBeenCalled();
  });
});
