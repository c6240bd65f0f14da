// Submodule operations, through apiFetch.
import { apiFetch, jsonBody } from '../api';

export type SubmoduleStatus = 'clean' | 'dirty' | 'ahead' | 'behind' | 'diverged' | 'uninitialized';

export interface SubmoduleInfo {
  name: string;
  path: string;
  url: string;
  branch: string;
  status: SubmoduleStatus;
  ahead: number;
  behind: number;
}

export interface SubmoduleActionResult {
  success: boolean;
  stderr?: string;
  error?: string;
}

const base = (projectId: string) => `/git/${projectId}/submodules`;

export const submodulesApi = {
  list(projectId: string) {
    return apiFetch<{ submodules: SubmoduleInfo[] }>(base(projectId));
  },
  pull(projectId: string, submodulePath: string) {
    return apiFetch<SubmoduleActionResult>(`${base(projectId)}/pull`, jsonBody('POST', { submodulePath }));
  },
  push(projectId: string, submodulePath: string) {
    return apiFetch<SubmoduleActionResult>(`${base(projectId)}/push`, jsonBody('POST', { submodulePath }));
  },
  fetch(projectId: string, submodulePath: string) {
    return apiFetch<SubmoduleActionResult>(`${base(projectId)}/fetch`, jsonBody('POST', { submodulePath }));
  },
  init(projectId: string) {
    return apiFetch<SubmoduleActionResult>(`${base(projectId)}/init`, { method: 'POST' });
  },
};
