// Per-repository state of the modules (code, terminal, browser), kept in the settings table.
import { getSetting, setSetting } from './settings';

/** The id of the module whose state it is. */
export type RepoModule = string;

export function repoStateKey(repoKey: string, module: string, kind = 'state'): string {
  return `repo:${repoKey}:${module}:${kind}`;
}

export async function saveRepoModuleState(repoKey: string, module: RepoModule, state: unknown): Promise<void> {
  await setSetting(repoStateKey(repoKey, module, 'state'), state);
  console.log(`[RepoContext] Saved ${module} state for:`, repoKey);
}

export function loadRepoModuleState<T = unknown>(repoKey: string, module: RepoModule): Promise<T | undefined> {
  return getSetting<T>(repoStateKey(repoKey, module, 'state'));
}
