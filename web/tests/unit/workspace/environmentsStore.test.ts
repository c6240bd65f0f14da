import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useEnvironmentsStore, type EnvironmentSource } from '../../../workspace/stores/environments';
import { fakeWorkspace, type FakeWorkspace } from './fakeWorkspace';

let fake: FakeWorkspace;

beforeEach(() => {
  fake = fakeWorkspace();
  fake.routes.set('POST /containers', (req) => ({ body: { containerId: (req.body as { projectId: string }).projectId } }));
  fake.routes.set('POST /git/*/clone', { body: { success: true } });
});

const notes: EnvironmentSource = {
  name: 'notes',
  fullName: 'alice/notes',
  cloneUrl: 'file:///bare/alice/notes.git',
  defaultBranch: 'main',
  owner: { login: 'alice', avatarUrl: 'https://avatars.example/alice' },
};

// The status each write gave the row, in order.
function rowStatuses(): unknown[] {
  return fake.statements.flatMap((s) => {
    if (s.sql.startsWith('INSERT INTO environments')) return [s.params[5]];
    if (s.sql.startsWith('UPDATE environments SET container_status = ?')) return [s.params[0]];
    const sets = /SET (.*) WHERE/.exec(s.sql)?.[1]?.split(', ') ?? [];
    const at = sets.indexOf('container_status = ?');
    return s.sql.startsWith('UPDATE environments') && at >= 0 ? [s.params[at]] : [];
  });
}

describe('createEnvironment', () => {
  it('writes the row, creates the container, clones, and runs, in that order', async () => {
    const store = useEnvironmentsStore();
    const seen: (string | null)[] = [];
    fake.routes.set('POST /git/*/clone', () => {
      seen.push(store.currentOperation, store.environments[0]!.containerStatus);
      return { body: { success: true } };
    });
    const env = await store.createEnvironment(notes, 'alice-token');

    expect(fake.calls()).toEqual(['POST /containers', `POST /git/${env.id}/clone`]);
    const [create, clone] = fake.fetch.requests.filter((r) => !r.url.includes('/db/'));
    expect(create!.body).toEqual({ projectId: env.id });
    expect(clone!.body).toEqual({ url: notes.cloneUrl, branch: 'main', token: 'alice-token' });
    expect(seen).toEqual(['Cloning repository...', 'cloning']);
    expect(rowStatuses()).toEqual(['creating', 'cloning', 'running']);
    expect(env).toMatchObject({
      containerStatus: 'running',
      containerId: env.id,
      repoFullName: 'alice/notes',
      gitBranch: 'main',
    });
    expect(fake.environmentRows.get(env.id)).toMatchObject({ container_status: 'running', container_id: env.id, error: null });
    expect([store.currentOperation, store.isLoading]).toEqual([null, false]);
  });

  it('keeps a failed clone as an "error" environment and returns it on the next call', async () => {
    fake.routes.set('POST /git/*/clone', { status: 500, body: { error: 'boom' } });
    const store = useEnvironmentsStore();
    await expect(store.createEnvironment(notes)).rejects.toThrow('boom');
    const [failed] = store.environments;
    expect(failed).toMatchObject({ containerStatus: 'error', error: 'boom' });
    expect(store.error).toBe('boom');
    expect(fake.environmentRows.get(failed!.id)).toMatchObject({ container_status: 'error', error: 'boom' });

    const calls = fake.calls().length;
    const again = await store.createEnvironment(notes);
    expect(again.id).toBe(failed!.id);
    expect(fake.calls()).toHaveLength(calls);
  });

  it.each(['error', 'stopped'])('reuses an environment in status %s without a container call', async (status) => {
    const store = useEnvironmentsStore();
    const old = new Date('2026-01-01T00:00:00Z');
    store.environments = [
      {
        id: 'env-1',
        name: 'notes',
        containerStatus: status,
        gitBranch: 'main',
        repoFullName: 'alice/notes',
        settings: {},
        createdAt: old,
        updatedAt: old,
        lastAccessedAt: old,
      },
    ];
    const env = await store.createEnvironment(notes);
    expect(env.id).toBe('env-1');
    expect(env.containerStatus).toBe(status);
    expect(env.lastAccessedAt!.getTime()).toBeGreaterThan(old.getTime());
    expect(fake.calls()).toEqual([]);
    expect(fake.statements.map((s) => s.sql)).toEqual([
      expect.stringMatching(/^UPDATE environments SET updated_at = \?, last_accessed_at = \?/),
    ]);
  });

  it('lets a second call for the same repository join the creation still running', async () => {
    const store = useEnvironmentsStore();
    const [first, second] = await Promise.all([store.createEnvironment(notes), store.createEnvironment(notes)]);
    expect(second).toBe(first);
    expect(store.environments).toHaveLength(1);
    expect(fake.calls().filter((c) => c === 'POST /containers')).toHaveLength(1);
  });

  it('makes a call during the clone wait for the creation and return the running environment', async () => {
    const store = useEnvironmentsStore();
    let statusWhenJoined: string | undefined;
    fake.routes.set('POST /git/*/clone', async () => {
      const joined = store.createEnvironment(notes).then((env) => (statusWhenJoined = env.containerStatus));
      // The clone answers only once the second call has had every chance to settle on its own.
      await Promise.race([joined, new Promise((resolve) => setTimeout(resolve, 50))]);
      return { body: { success: true } };
    });
    await store.createEnvironment(notes);
    await vi.waitFor(() => expect(statusWhenJoined).toBe('running'));
    expect(store.environments).toHaveLength(1);
  });
});

describe('container calls by environment id', () => {
  const seed = (store: ReturnType<typeof useEnvironmentsStore>, status: string) => {
    const now = new Date();
    store.environments = [
      {
        id: 'env-1',
        name: 'n',
        containerId: 'c-other',
        containerStatus: status,
        gitBranch: 'main',
        repoFullName: 'a/n',
        settings: {},
        createdAt: now,
        updatedAt: now,
      },
    ];
  };

  it('starts, stops, syncs and deletes through /containers/<environment id>', async () => {
    const store = useEnvironmentsStore();
    seed(store, 'stopped');
    fake.routes.set('POST /containers/env-1/start', { body: { success: true } });
    fake.routes.set('POST /containers/env-1/stop', { body: { success: true } });
    fake.routes.set('GET /containers/env-1', { body: { status: 'running' } });
    fake.routes.set('DELETE /containers/env-1', { status: 404, body: { error: 'Container not found: env-1' } });

    await store.startEnvironment('env-1');
    expect(store.environments[0]!.containerStatus).toBe('running');
    await store.stopEnvironment('env-1');
    expect(store.environments[0]!.containerStatus).toBe('stopped');
    await store.syncEnvironmentStatus('env-1');
    expect(store.environments[0]!.containerStatus).toBe('running');
    await store.deleteEnvironment('env-1');
    expect(store.environments).toEqual([]);
    expect(fake.calls()).toEqual([
      'POST /containers/env-1/start',
      'POST /containers/env-1/stop',
      'GET /containers/env-1',
      'DELETE /containers/env-1',
    ]);
    expect(fake.statements.at(-1)!.sql).toBe('DELETE FROM environments WHERE id = ?');
  });

  it('marks an environment the service no longer knows as "error" and refuses unknown ids', async () => {
    const store = useEnvironmentsStore();
    seed(store, 'running');
    await store.syncEnvironmentStatus('env-1');
    expect(store.environments[0]).toMatchObject({ containerStatus: 'error', error: 'Container not found' });
    await expect(store.startEnvironment('nope')).rejects.toThrow('Environment not found');
    await expect(store.stopEnvironment('nope')).rejects.toThrow('Environment not found');
    await expect(store.deleteEnvironment('nope')).rejects.toThrow('Environment not found');
  });
});
