import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { registerCodeServices } from './codeServices';
import { useCodeModuleStore } from './codeStore';
import type { ServiceHandler } from '../host/types';

let services: Record<string, ServiceHandler>;
let store: ReturnType<typeof useCodeModuleStore>;

beforeEach(() => {
  setActivePinia(createPinia());
  store = useCodeModuleStore();
  services = {};
  registerCodeServices((moduleId, name, handler) => {
    expect(moduleId).toBe('code');
    services[name] = handler;
  });
});

describe('services of the code module', () => {
  it('offers its five services', () => {
    expect(Object.keys(services)).toEqual(['openFile', 'getActiveFile', 'getOpenFiles', 'saveActiveFile', 'saveAllFiles']);
  });

  it('opens, saves and saves all only while a project is current', async () => {
    const open = vi.spyOn(store, 'openFile').mockResolvedValue(undefined as never);
    const save = vi.spyOn(store, 'saveFile').mockResolvedValue();
    const saveAll = vi.spyOn(store, 'saveAllFiles').mockResolvedValue();
    store.openFiles = [
      { path: './a.ts', name: 'a.ts', content: 'x', originalContent: '', language: 'typescript', isModified: true },
    ];
    store.activeFilePath = './a.ts';

    for (const name of ['openFile', 'saveActiveFile', 'saveAllFiles']) await services[name]!({ path: './a.ts' });
    expect([open, save, saveAll].map((spy) => spy.mock.calls.length)).toEqual([0, 0, 0]);

    store.currentProjectId = 'env-1';
    await services.openFile!({ path: './b.ts' });
    await services.saveActiveFile!({});
    await services.saveAllFiles!({});
    expect(open.mock.calls).toEqual([['env-1', './b.ts']]);
    expect(save.mock.calls).toEqual([['env-1', './a.ts']]);
    expect(saveAll.mock.calls).toEqual([['env-1']]);
    expect(services.getActiveFile!({})).toMatchObject({ path: './a.ts' });
    expect(services.getOpenFiles!({})).toHaveLength(1);
  });
});
