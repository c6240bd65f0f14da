// Removing what the repositories page lists: an imported folder with its container, a cloned repository with its environment.
import {
  deleteLocalRepositoryRecord,
  messageOf,
  removeImportContainer,
  type EnvironmentRecord,
  type LocalRepositoryRecord,
} from '../services';
import { notifyFailure } from '../workspace/notify';
import { useEnvironmentsStore } from '../workspace/stores/environments';

const TAG = '[RepositoriesSettings]';
const NOT_FOUND = 404;

function showFailure(err: unknown, fallback: string): void {
  notifyFailure(messageOf(err, fallback));
}

// True when the container is gone: deleted now, or already unknown to the service.
async function deleteImportContainer(containerId: string): Promise<boolean> {
  let removal;
  try {
    removal = await removeImportContainer(containerId);
  } catch (err) {
    console.error(`${TAG} Error deleting container:`, err);
    showFailure(err, 'Failed to delete container');
    return false;
  }
  if (removal.error === undefined) {
    console.log(`${TAG} Deleted container:`, containerId);
    return true;
  }
  console.warn(`${TAG} Failed to delete container:`, removal.status);
  if (removal.status === NOT_FOUND) return true;
  notifyFailure(removal.error);
  return false;
}

// A folder whose container could not be deleted keeps its record, so that the user can try again.
export async function removeImportedFolder(record: LocalRepositoryRecord): Promise<void> {
  if (record.containerId && !(await deleteImportContainer(record.containerId))) return;
  try {
    await deleteLocalRepositoryRecord(record.id);
  } catch (err) {
    console.error(`${TAG} Failed to remove the imported repository:`, err);
    showFailure(err, 'Failed to remove the imported repository');
  }
}

// The environment store keeps the row when its container could not be deleted.
export async function deleteClonedRepository(environment: EnvironmentRecord): Promise<void> {
  try {
    await useEnvironmentsStore().deleteEnvironment(environment.id);
    console.log(`${TAG} Deleted cloned repo:`, environment.repoFullName);
  } catch (err) {
    console.error(`${TAG} Failed to delete cloned repo:`, err);
    showFailure(err, 'Failed to delete cloned repository');
  }
}
