// Containers of environments (service base) and of imported folders (container-manager base).
import { jsonBody, serviceRequest } from '../api';
import { getContainerManagerUrl } from '../config';
import { errorTextOf } from '../errors';

export function createContainer(projectId: string) {
  return serviceRequest<{ containerId: string }>('/containers', jsonBody('POST', { projectId }));
}

export function getContainer(id: string) {
  return serviceRequest<{ status: string }>(`/containers/${id}`);
}

export function startContainer(id: string) {
  return serviceRequest(`/containers/${id}/start`, { method: 'POST' });
}

export function stopContainer(id: string) {
  return serviceRequest(`/containers/${id}/stop`, { method: 'POST' });
}

export function deleteContainer(id: string) {
  return serviceRequest(`/containers/${id}`, { method: 'DELETE' });
}

// The container that holds an imported local folder.
export async function createImportContainer(name: string): Promise<string> {
  const response = await fetch(`${getContainerManagerUrl()}/containers`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ name, type: 'local-import' }),
  });
  if (!response.ok) throw new Error(await errorTextOf(response, 'Failed to create container'));
  const { containerId } = (await response.json()) as { containerId: string };
  return containerId;
}

export interface ContainerRemoval {
  status: number;
  // The answer's error text when the status is no success.
  error?: string;
}

// Removal from the repositories page: the answer's status, with its error text when it failed.
export async function removeImportContainer(containerId: string): Promise<ContainerRemoval> {
  const response = await fetch(`${getContainerManagerUrl()}/containers/${containerId}`, { method: 'DELETE' });
  if (response.ok) return { status: response.status };
  return { status: response.status, error: await errorTextOf(response, `Server returned ${response.status}`) };
}

export interface BulkFile {
  path: string;
  content: string;
  encoding: 'base64';
}

export const BULK_UPLOAD_BATCH = 50;

/**
 * The body of one upload: its JSON text as a Blob, which the browser hands to the network as it stands;
 * a large text body is copied over in many small steps and takes about twice as long to send.
 */
export function bulkUploadBody(files: BulkFile[]): Blob {
  return new Blob([JSON.stringify({ files })], { type: 'application/json' });
}

// Uploads files into a container, at most 50 a request; `batch` numbers the failing request.
export async function uploadFilesBatch(containerId: string, body: Blob, batch: number): Promise<void> {
  const response = await fetch(`${getContainerManagerUrl()}/files/${containerId}/bulk`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body,
  });
  if (!response.ok) throw new Error(await errorTextOf(response, `Failed to upload files batch ${batch}`));
}
