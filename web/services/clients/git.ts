// Git operations of the code store, through apiFetch.
import { apiFetch, jsonBody, query } from '../api';

export interface GitStatusEntry {
  path: string;
  status: string;
}

export interface GitCommitSummary {
  hash: string;
  shortHash: string;
  message: string;
  author: string;
  date: string;
}

const base = (projectId: string) => `/git/${projectId}`;

export const gitApi = {
  getStatus(projectId: string, submodulePath?: string) {
    return apiFetch<{ staged: GitStatusEntry[]; unstaged: GitStatusEntry[]; untracked: GitStatusEntry[] }>(
      `${base(projectId)}/status${query({ submodulePath })}`,
    );
  },
  getDiff(projectId: string, file?: string, submodulePath?: string) {
    return apiFetch<{ diff: string }>(`${base(projectId)}/diff${query({ file, submodulePath })}`);
  },
  getLog(projectId: string, limit = 50) {
    return apiFetch<{ commits: GitCommitSummary[] }>(`${base(projectId)}/log${query({ limit })}`);
  },
  getCommitFiles(projectId: string, hash: string) {
    return apiFetch<{ files: GitStatusEntry[] }>(`${base(projectId)}/commit/${hash}/files`);
  },
  getCommitDiff(projectId: string, hash: string, path?: string) {
    return apiFetch<{ diff: string }>(`${base(projectId)}/commit/${hash}/diff${query({ path })}`);
  },
  stage(projectId: string, files: string[], submodulePath?: string) {
    return apiFetch(`${base(projectId)}/stage`, jsonBody('POST', { files, submodulePath }));
  },
  unstage(projectId: string, files: string[], submodulePath?: string) {
    return apiFetch(`${base(projectId)}/unstage`, jsonBody('POST', { files, submodulePath }));
  },
  commit(projectId: string, message: string, submodulePath?: string) {
    return apiFetch<{ success: boolean }>(`${base(projectId)}/commit`, jsonBody('POST', { message, submodulePath }));
  },
};
