// File operations on a working copy, through apiFetch.
import { apiFetch, jsonBody, query } from '../api';

export interface FileTreeEntry {
  name: string;
  path: string;
  type: 'directory' | 'file';
  parent: string;
}

const base = (projectId: string) => `/files/${projectId}`;

export const filesApi = {
  getFileTree(projectId: string, path = '/', showHidden = false) {
    const q = query({ path: path !== '/' ? path : undefined, showHidden: showHidden ? true : undefined });
    return apiFetch<{ entries: FileTreeEntry[] }>(`${base(projectId)}/tree${q}`);
  },
  statFile(projectId: string, path: string) {
    return apiFetch<{ fullPath: string; size: number }>(`${base(projectId)}/stat${query({ path })}`);
  },
  readFile(projectId: string, path: string) {
    return apiFetch<{ content: string }>(`${base(projectId)}/read${query({ path })}`);
  },
  writeFile(projectId: string, path: string, content: string) {
    return apiFetch(`${base(projectId)}/write`, jsonBody('POST', { path, content }));
  },
  createDirectory(projectId: string, path: string) {
    return apiFetch(`${base(projectId)}/mkdir`, jsonBody('POST', { path }));
  },
  deleteFile(projectId: string, path: string) {
    return apiFetch(`${base(projectId)}${query({ path })}`, { method: 'DELETE' });
  },
  moveFile(projectId: string, from: string, to: string) {
    return apiFetch(`${base(projectId)}/move`, jsonBody('POST', { from, to }));
  },
  copyFile(projectId: string, from: string, to: string) {
    return apiFetch(`${base(projectId)}/copy`, jsonBody('POST', { from, to }));
  },
  uploadFile(projectId: string, path: string, base64: string) {
    return apiFetch(`${base(projectId)}/upload`, jsonBody('POST', { path, content: base64, encoding: 'base64' }));
  },
};
