import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { nextTick } from 'vue';
import { freshHost } from '../../modules/host/testing/freshHost';

vi.mock('../../services', async () => await import('../../modules/host/testing/memorySettings'));

type Settings = typeof import('../../modules/host/testing/memorySettings');
let settings: Settings;
let storeModule: typeof import('./global');

beforeEach(async () => {
  await freshHost();
  settings = (await import('../../services')) as unknown as Settings;
  settings.reset();
  storeModule = await import('./global');
  setActivePinia(createPinia());
});

const flush = async () => {
  await nextTick();
  await Promise.resolve();
};

/** The selection keys of the last write to the settings table. */
const lastSelection = () => {
  const write = settings.writes.at(-1) ?? {};
  return {
    currentOwnerId: write.currentOwnerId,
    currentProjectId: write.currentProjectId,
    currentRepositoryPath: write.currentRepositoryPath,
    currentBranchName: write.currentBranchName,
  };
};

describe('selection setters write the selection', () => {
  it('setProject, setRepository and setBranch each write the whole selection, and null clears their key', async () => {
    const store = storeModule.useGlobalStore();
    await store.init();
    store.setOwner({ id: 'u1', login: 'me', name: 'Me', type: 'user' });
    await flush();

    store.setProject({ id: 'p1', name: 'Project One' });
    await flush();
    expect(store.currentProject).toEqual({ id: 'p1', name: 'Project One' });
    expect(lastSelection()).toEqual({
      currentOwnerId: 'u1',
      currentProjectId: 'p1',
      currentRepositoryPath: null,
      currentBranchName: null,
    });

    await store.setRepository({ path: 'me/repo', name: 'repo', isGitRepo: true });
    expect(store.currentRepository?.path).toBe('me/repo');
    expect(lastSelection()).toEqual({
      currentOwnerId: 'u1',
      currentProjectId: 'p1',
      currentRepositoryPath: 'me/repo',
      currentBranchName: null,
    });

    store.setBranch({ name: 'feature' });
    await flush();
    expect(store.currentBranch).toEqual({ name: 'feature' });
    expect(lastSelection()).toEqual({
      currentOwnerId: 'u1',
      currentProjectId: 'p1',
      currentRepositoryPath: 'me/repo',
      currentBranchName: 'feature',
    });

    // A new repository starts without a branch; clearing the project clears only its key.
    await store.setRepository({ path: 'me/other', name: 'other', isGitRepo: true });
    expect(lastSelection().currentBranchName).toBeNull();
    store.setProject(null);
    await flush();
    expect(lastSelection()).toEqual({
      currentOwnerId: 'u1',
      currentProjectId: null,
      currentRepositoryPath: 'me/other',
      currentBranchName: null,
    });
  });
});
