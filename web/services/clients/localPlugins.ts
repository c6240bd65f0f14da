// Plugins developed in a local container, managed by the workspace service.
import { jsonBody, serviceRequest } from '../api';

export interface LocalPluginInfo {
  id: string;
  name: string;
  description?: string;
  icon?: string;
  containerId?: string;
  containerPort?: number;
  baseUrl?: string;
  status: string;
  includesExample?: boolean;
  error?: string;
}

export function createLocalPlugin(fields: { name: string; id: string; includeExample: boolean }) {
  const { name, id, includeExample } = fields;
  return serviceRequest<LocalPluginInfo>('/plugins/local', jsonBody('POST', { name, id, includeExample }));
}

export function startLocalPlugin(id: string) {
  return serviceRequest<{ status: string; error?: string; containerPort?: number }>(`/plugins/local/${id}/start`, {
    method: 'POST',
  });
}

export function stopLocalPlugin(id: string) {
  return serviceRequest(`/plugins/local/${id}/stop`, { method: 'POST' });
}

export function rebuildLocalPlugin(id: string) {
  return serviceRequest<{ success: boolean; error?: string }>(`/plugins/local/${id}/rebuild`, { method: 'POST' });
}

export function deleteLocalPlugin(id: string) {
  return serviceRequest(`/plugins/local/${id}`, { method: 'DELETE' });
}
