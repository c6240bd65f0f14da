// The object plugins reach the page through: the selection, the module registry, the code
// module and their own settings.
import type { Pinia } from 'pinia';
import { useGlobalStore } from '../app/stores/global';
import { setActiveModule } from '../modules/host/moduleRegistry';
import { useAccountsStore } from '../services/stores/accounts';
import { getPluginSettings, savePluginSettings } from './settingsCalls';

export interface QuorvelPluginApi {
  openFile(path: string, projectId?: string): Promise<void>;
  getProjectId(): string | undefined;
  switchModule(moduleId: string): void;
  getGitHubToken(): string | null;
  getGitHubUsername(): string | null;
  getPluginSettings(pluginId: string): Promise<unknown>;
  savePluginSettings(pluginId: string, settings: unknown): Promise<void>;
}

declare global {
  interface Window {
    __quorvel?: QuorvelPluginApi;
  }
}

export function createPluginApi(pinia: Pinia): QuorvelPluginApi {
  const global = () => useGlobalStore(pinia);
  const selectedProject = () => global().currentRepository?.environmentId || undefined;

  return {
    async openFile(path, projectId) {
      console.log('[PluginAPI] openFile called:', path, projectId);
      const project = projectId || selectedProject();
      if (!project) {
        console.warn('[PluginAPI] No project selected');
        return;
      }
      // The code module's store is a chunk of its own, which the page's start does not wait for.
      const { useCodeModuleStore } = await import('../modules/code/codeStore');
      const code = useCodeModuleStore(pinia);
      // The code module's tabs belong to its current project; a tab of another one would save there.
      if (code.currentProjectId !== project) {
        console.warn('[PluginAPI] Project is not open:', project);
        return;
      }
      console.log('[PluginAPI] Opening file in project:', project, path);
      // A failed switch is logged by the registry.
      setActiveModule('code').catch(() => undefined);
      await code.openFile(project, path);
    },
    getProjectId: selectedProject,
    switchModule(moduleId) {
      setActiveModule(moduleId).catch(() => undefined);
    },
    getGitHubToken() {
      const ownerId = global().currentOwner?.id;
      return ownerId ? useAccountsStore(pinia).getToken(ownerId) : null;
    },
    getGitHubUsername() {
      return global().currentOwner?.login ?? null;
    },
    getPluginSettings,
    savePluginSettings,
  };
}

export function installPluginApi(pinia: Pinia): void {
  window.__quorvel = Object.freeze(createPluginApi(pinia));
  console.log('[PluginAPI] Exposed Quorvel API for plugins');
}
