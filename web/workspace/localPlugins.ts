// Local plugins that the top bar offers as repositories: the running development plugins.
import { useLocalPluginsStore } from '../plugins/stores/localPlugins';

export interface RunningLocalPlugin {
  id: string;
  name: string;
  icon?: string;
}

export async function initializeLocalPlugins(): Promise<void> {
  await useLocalPluginsStore().initialize();
}

export function runningLocalPlugins(): RunningLocalPlugin[] {
  return useLocalPluginsStore().runningPlugins.map(({ id, name, icon }) => ({ id, name, icon }));
}
