import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { FeaturesManifest } from './types';
import codeManifest from '../code/features.json';
import terminalManifest from '../terminal/features.json';
import { freshHost } from './testing/freshHost';

vi.mock('../../services', async () => await import('./testing/memorySettings'));

type Host = typeof import('./index');
type Settings = typeof import('./testing/memorySettings');
let host: Host;
let settings: Settings;

beforeEach(async () => {
  host = await freshHost();
  settings = (await import('../../services')) as unknown as Settings;
  settings.reset();
});

/** A fresh start: read the stored states, then register the carried manifests. */
async function start(): Promise<void> {
  await host.loadFeatureStates();
  await host.loadAllModuleFeatures();
}

// A plugin's manifest: one feature id the code module declares too, and one of its own.
const plugin: FeaturesManifest = {
  module: { id: 'plug', name: 'Plug' },
  features: [
    { id: 'code-fold', name: 'Fold again', description: '', default: false, category: 'general' },
    { id: 'plug-extra', name: 'Extra', description: '', default: true, category: 'experimental' },
  ],
};
const DEFAULTS = Object.fromEntries([...codeManifest.features, ...terminalManifest.features].map((f) => [f.id, f.default]));

describe('carried manifests', () => {
  it('stores the 13 defaults on a first start and skips the template manifest', async () => {
    await start();
    expect(settings.stored('featureStates')).toEqual(DEFAULTS);
    expect(Object.keys(DEFAULTS)).toHaveLength(13);
    expect(Object.keys(host.featuresByModule.value)).toEqual(['code', 'terminal']);
    expect(host.hasModuleFeatures()).toBe(true);
  });

  it('sorts by module, then general before advanced, then by name', async () => {
    await start();
    const names = (id: string) => host.featuresByModule.value[id].features.map((f) => f.name);
    expect(host.featuresByModule.value.code.moduleName).toBe('Code Editor');
    expect(names('code')).toEqual([
      'Auto Close Brackets',
      'Autocomplete',
      'Bracket Matching',
      'Code Folding',
      'Markdown WYSIWYG',
      'Emmet Abbreviations',
      'Git Gutter',
      'Vim Keybindings',
    ]);
    expect(names('terminal')).toEqual([
      'Clickable File Paths',
      'Copy on Select',
      'Right-Click Paste',
      'Bell Sound',
      'Shared Terminal Sessions',
    ]);
  });

  it.each([
    { name: 'without module id', value: { features: [] } },
    { name: 'without features', value: { module: { id: 'x' } } },
  ])('warns about a manifest $name and goes on with the next', async ({ value }) => {
    await host.loadFeatureStates();
    await host.loadAllModuleFeatures({
      './broken/features.json': async () => value,
      './failing/features.json': async () => {
        throw new Error('missing');
      },
      './code/features.json': async () => codeManifest,
    });
    expect(console.warn).toHaveBeenCalledWith('[FeaturesLoader] Invalid features.json at ./broken/features.json', value);
    expect(console.error).toHaveBeenCalledWith('[FeaturesLoader] Failed to load ./failing/features.json:', expect.any(Error));
    expect(Object.keys(host.featuresByModule.value)).toEqual(['code']);
  });
});

describe('persisted choices', () => {
  it('keeps a stored false for code-fold across a restart and saves toggles', async () => {
    settings.seed({ featureStates: { 'code-fold': false, 'removed-feature': true } });
    await start();
    expect(host.currentFeatureStates.value['code-fold']).toBe(false);
    expect(settings.stored('featureStates')).toMatchObject({ 'code-fold': false, 'removed-feature': true });

    await host.setFeatureEnabled('code-vim-mode', true);
    expect(settings.stored('featureStates')).toMatchObject({ 'code-vim-mode': true, 'code-fold': false });
  });

  it('resets every registered feature to its default', async () => {
    settings.seed({ featureStates: { 'code-fold': false, 'terminal-bell-sound': true } });
    await start();
    await host.resetAllFeatures();
    expect(settings.stored('featureStates')).toEqual(DEFAULTS);
  });

  it.each([
    {
      name: 'toggles',
      choose: async () => host.setFeatureEnabled('code-vim-mode', true),
      kept: { 'code-fold': false, 'removed-feature': true },
    },
    {
      name: 'a reset and a toggle',
      choose: async () => {
        await host.resetAllFeatures();
        await host.setFeatureEnabled('code-vim-mode', true);
      },
      // The reset covers the registered features only.
      kept: { 'removed-feature': true },
    },
  ])('after a failed read, $name are saved on top of the stored choices once a read succeeds', async ({ choose, kept }) => {
    settings.seed({ featureStates: { 'code-fold': false, 'removed-feature': true } });
    settings.failures.read = true;
    await start();
    await choose();
    // While the read keeps failing nothing is written over the stored choices.
    expect(settings.writes).toEqual([]);
    expect(settings.stored('featureStates')).toEqual({ 'code-fold': false, 'removed-feature': true });
    expect(console.warn).toHaveBeenCalledWith('[FeaturesRegistry] Failed to load feature states:', expect.any(Error));

    // The next save reads again first.
    settings.failures.read = false;
    await host.setFeatureEnabled('terminal-bell-sound', true);
    expect(settings.stored('featureStates')).toEqual({
      ...DEFAULTS,
      ...kept,
      'code-vim-mode': true,
      'terminal-bell-sound': true,
    });
    expect(host.currentFeatureStates.value).toEqual(settings.stored('featureStates'));
  });

  it('saves one after another, each with the states of its start; the changes of a quick run in one write', async () => {
    await start();
    settings.writes.length = 0;
    let release!: () => void;
    settings.hold.until = new Promise((resolve) => (release = resolve));
    const first = host.setFeatureEnabled('code-fold', false);
    await vi.waitFor(() => expect(settings.hold.held).toBe(1));
    // Made while the first write is under way: they wait for it, and go together.
    void host.registerFeatures(plugin);
    const last = host.setFeatureEnabled('plug-extra', false);
    settings.hold.until = null;
    release();
    await Promise.all([first, last]);
    expect(settings.writes.map((w) => (w.featureStates as Record<string, boolean>)['plug-extra'])).toEqual([undefined, false]);
    expect(settings.stored('featureStates')).toEqual({ ...DEFAULTS, 'code-fold': false, 'plug-extra': false });
  });

  it('reports a failed save as a warning only', async () => {
    await start();
    settings.failures.write = true;
    await expect(host.setFeatureEnabled('code-fold', false)).resolves.toBeUndefined();
    expect(host.currentFeatureStates.value['code-fold']).toBe(false);
    expect(console.warn).toHaveBeenCalledWith('[FeaturesRegistry] Failed to save feature states:', expect.any(Error));
  });
});

describe('plugin manifests', () => {
  it('skips a duplicate feature id with a warning and registers the rest', async () => {
    await start();
    await host.registerFeatures(plugin);
    expect(console.warn).toHaveBeenCalledWith('[FeaturesRegistry] Feature "code-fold" already registered');
    expect(host.featuresByModule.value.code.features.find((f) => f.id === 'code-fold')?.name).toBe('Code Folding');
    expect(host.featuresByModule.value.plug.features.map((f) => f.id)).toEqual(['plug-extra']);
    expect(console.log).toHaveBeenCalledWith('[FeaturesRegistry] Registered 2 features from module: Plug');
  });

  it('keeps the states of an unregistered module for its next registration', async () => {
    await start();
    await host.registerFeatures(plugin);
    await host.setFeatureEnabled('plug-extra', false);
    host.unregisterModuleFeatures('plug');
    expect(host.featuresByModule.value.plug).toBeUndefined();
    await host.registerFeatures(plugin);
    expect(host.currentFeatureStates.value['plug-extra']).toBe(false);
  });
});
