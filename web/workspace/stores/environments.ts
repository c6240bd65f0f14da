// Environments: containers of the workspace service that each hold one cloned repository.
import { defineStore } from 'pinia';
import { ref } from 'vue';
import {
  cloneRepository,
  createContainer,
  deleteContainer,
  deleteEnvironmentRecord,
  getContainer,
  insertEnvironmentRecord,
  isNotFound,
  listEnvironmentRecords,
  messageOf,
  setEnvironmentRecordStatus,
  startContainer,
  stopContainer,
  updateEnvironmentRecord,
  type EnvironmentOwner,
  type EnvironmentRecord,
} from '../../services';

const TAG = '[EnvironmentsStore]';

export type { EnvironmentRecord } from '../../services';

// What createEnvironment needs of a repository.
export interface EnvironmentSource {
  name: string;
  fullName: string;
  cloneUrl: string;
  defaultBranch: string;
  owner: EnvironmentOwner;
}

export const useEnvironmentsStore = defineStore('environments', () => {
  const environments = ref<EnvironmentRecord[]>([]);
  const isLoading = ref(false);
  const currentOperation = ref<string | null>(null);
  const error = ref<string | null>(null);
  const isInitialized = ref(false);
  // Creations still running, by full name: a second request for the same repository joins the first.
  const creations = new Map<string, Promise<EnvironmentRecord>>();

  async function init(): Promise<void> {
    if (isInitialized.value) return;
    isInitialized.value = true;
    try {
      environments.value = await listEnvironmentRecords();
    } catch (err) {
      console.error(`${TAG} Failed to load environments:`, err);
    }
  }

  // The reactive record of an id, so that changes reach the views.
  const find = (id: string) => environments.value.find((e) => e.id === id);

  function require(id: string): EnvironmentRecord {
    const environment = find(id);
    if (!environment) throw new Error('Environment not found');
    return environment;
  }

  const getEnvironmentByRepo = (fullName: string) => environments.value.find((e) => e.repoFullName === fullName);
  const isRepoCloned = (fullName: string) => getEnvironmentByRepo(fullName) !== undefined;

  async function reuse(environment: EnvironmentRecord): Promise<EnvironmentRecord> {
    const now = new Date();
    await updateEnvironmentRecord(environment.id, { lastAccessedAt: now });
    environment.lastAccessedAt = now;
    return environment;
  }

  async function create(source: EnvironmentSource, token?: string): Promise<EnvironmentRecord> {
    const id = crypto.randomUUID();
    isLoading.value = true;
    currentOperation.value = 'Creating container...';
    error.value = null;
    try {
      const now = new Date();
      const record: EnvironmentRecord = {
        id,
        name: source.name,
        containerStatus: 'creating',
        gitUrl: source.cloneUrl,
        gitBranch: source.defaultBranch,
        repoFullName: source.fullName,
        owner: source.owner,
        settings: {},
        createdAt: now,
        updatedAt: now,
        lastAccessedAt: now,
      };
      await insertEnvironmentRecord(record);
      environments.value.push(record);
      const environment = find(id)!;
      try {
        const { containerId } = await createContainer(id);
        environment.containerId = containerId;
        environment.containerStatus = 'cloning';
        currentOperation.value = 'Cloning repository...';
        await updateEnvironmentRecord(id, { containerId, containerStatus: 'cloning' });
        await cloneRepository(id, source.cloneUrl, source.defaultBranch, token ?? '');
        environment.containerStatus = 'running';
        await setEnvironmentRecordStatus(id, 'running');
        return environment;
      } catch (err) {
        const text = messageOf(err, 'Failed to create environment');
        environment.containerStatus = 'error';
        environment.error = text;
        error.value = text;
        await setEnvironmentRecordStatus(id, 'error', text).catch((writeErr) =>
          console.error(`${TAG} Failed to record the failure:`, writeErr),
        );
        throw err;
      }
    } finally {
      isLoading.value = false;
      currentOperation.value = null;
    }
  }

  async function createEnvironment(source: EnvironmentSource, token?: string): Promise<EnvironmentRecord> {
    // A creation still running has its record in the list already: wait for it rather than reuse it.
    const running = creations.get(source.fullName);
    if (running) return running;
    const existing = getEnvironmentByRepo(source.fullName);
    if (existing) return reuse(existing);
    const creation = create(source, token).finally(() => creations.delete(source.fullName));
    creations.set(source.fullName, creation);
    return creation;
  }

  async function withLoading<T>(work: () => Promise<T>): Promise<T> {
    isLoading.value = true;
    try {
      return await work();
    } finally {
      isLoading.value = false;
    }
  }

  async function startEnvironment(id: string): Promise<void> {
    const environment = require(id);
    await withLoading(async () => {
      await startContainer(id);
      const now = new Date();
      environment.containerStatus = 'running';
      environment.error = undefined;
      environment.lastAccessedAt = now;
      await setEnvironmentRecordStatus(id, 'running');
      await updateEnvironmentRecord(id, { lastAccessedAt: now });
    });
  }

  async function stopEnvironment(id: string): Promise<void> {
    const environment = require(id);
    await withLoading(async () => {
      await stopContainer(id);
      environment.containerStatus = 'stopped';
      environment.error = undefined;
      await setEnvironmentRecordStatus(id, 'stopped');
    });
  }

  async function deleteEnvironment(id: string): Promise<void> {
    require(id);
    await withLoading(async () => {
      try {
        await deleteContainer(id);
      } catch (err) {
        // Only a container the service no longer knows is gone already; any other failure keeps the row.
        if (!isNotFound(err)) throw err;
        console.warn(`${TAG} Container may already be deleted:`, err);
      }
      await deleteEnvironmentRecord(id);
      environments.value = environments.value.filter((e) => e.id !== id);
    });
  }

  async function syncEnvironmentStatus(id: string): Promise<void> {
    const environment = find(id);
    if (!environment) return;
    let status: string;
    let text: string | undefined;
    try {
      const answer = await getContainer(id);
      status = answer.status === 'running' ? 'running' : 'stopped';
    } catch {
      status = 'error';
      text = 'Container not found';
    }
    environment.containerStatus = status;
    environment.error = text;
    try {
      await setEnvironmentRecordStatus(id, status, text);
    } catch (err) {
      console.error(`${TAG} Failed to save the status:`, err);
    }
  }

  async function syncAllEnvironments(): Promise<void> {
    for (const environment of [...environments.value]) await syncEnvironmentStatus(environment.id);
  }

  return {
    environments,
    isLoading,
    currentOperation,
    error,
    isInitialized,
    init,
    isRepoCloned,
    getEnvironmentByRepo,
    createEnvironment,
    startEnvironment,
    stopEnvironment,
    deleteEnvironment,
    syncEnvironmentStatus,
    syncAllEnvironments,
  };
});
