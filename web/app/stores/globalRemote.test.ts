import { beforeEach, describe, expect, it } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { useGlobalStore } from './global';
import { installRecordingFetch, type RecordingFetch } from '../../tests/unit/services/recordingFetch';

let fetch: RecordingFetch;

beforeEach(() => {
  setActivePinia(createPinia());
  fetch = installRecordingFetch((req) => (req.url.endsWith('/db/query') ? { body: { rows: [] } } : { body: { success: true } }));
});

describe('setRepositoryRemoteUrl', () => {
  it('sets the remote on the current repository in place and saves the selection, without a switch', async () => {
    const store = useGlobalStore();
    await store.init();
    const entry = { path: 'local:container://c1', name: 'sample', isGitRepo: true, environmentId: 'c1' };
    store.currentRepository = entry;
    store.currentBranch = { name: 'main' };
    store.availableBranches = [{ name: 'main' }];
    expect(store.canPublish).toBe(true);
    fetch.requests.length = 0;

    await store.setRepositoryRemoteUrl('file:///bare/sample.git');

    expect(store.currentRepository).toEqual({ ...entry, remoteUrl: 'file:///bare/sample.git' });
    expect([store.canPublish, store.canFetch]).toEqual([false, true]);
    // The branch and its list stay: nothing was switched.
    expect(store.currentBranch).toEqual({ name: 'main' });
    expect(store.availableBranches).toHaveLength(1);
    const writes = fetch.requests.map((r) => new URL(r.url).pathname);
    expect(writes).toEqual(['/db/transaction']);
    const keys = (fetch.requests[0]!.body as { statements: { params: unknown[] }[] }).statements.map((s) => s.params[0]);
    expect(keys).toContain('currentRepositoryPath');
  });

  it('does nothing without a current repository', async () => {
    const store = useGlobalStore();
    await store.init();
    fetch.requests.length = 0;
    await store.setRepositoryRemoteUrl('x');
    expect(store.currentRepository).toBeNull();
    expect(fetch.requests).toEqual([]);
  });
});
