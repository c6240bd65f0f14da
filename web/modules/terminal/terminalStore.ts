import { defineStore } from 'pinia';
import { ref } from 'vue';

// Stand-in for the terminal store: holds the per-repository record it is handed.
export const useTerminalStore = defineStore('terminal', () => {
  const environmentId = ref<string | undefined>(undefined);
  const repoState = ref<unknown>(null);

  function exportRepoState(): unknown {
    return repoState.value;
  }

  function importRepoState(state: unknown, newEnvironmentId?: string): void {
    repoState.value = state;
    environmentId.value = newEnvironmentId;
  }

  return { environmentId, repoState, exportRepoState, importRepoState };
});
