// Per-repository state of the code, terminal and browser modules, kept in the settings table.
import { getSetting, setSetting } from './settings';

export type RepoModule = 'code' | 'terminal' | 'browser';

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
