import { defineStore } from 'pinia';
import { ref } from 'vue';

// Stand-in for the browser store: holds the per-repository tabs it is handed.
export const useBrowserStore = defineStore('browser', () => {
  const repoState = ref<unknown>(null);

  function exportRepoState(): unknown {
    return repoState.value;
  }

  function importRepoState(state: unknown): void {
    repoState.value = state;
  }

  return { repoState, exportRepoState, importRepoState };
});
