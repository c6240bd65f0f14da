import { defineStore } from 'pinia';
import { ref } from 'vue';

// Stand-in for the code store: holds the per-repository state it is handed.
export const useCodeStore = defineStore('code-module', () => {
  const currentProjectId = ref('');
  const repoState = ref<unknown>(null);

  function exportRepoState(): unknown {
    return repoState.value;
  }

  async function importRepoState(state: unknown, projectId: string): Promise<void> {
    repoState.value = state;
    currentProjectId.value = projectId;
  }

  return { currentProjectId, repoState, exportRepoState, importRepoState };
});
