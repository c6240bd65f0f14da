// Local plugins that the top bar offers as repositories. Until the local plugins store exists,
// none are running.
export interface RunningLocalPlugin {
  id: string;
  name: string;
  icon?: string;
}

export async function initializeLocalPlugins(): Promise<void> {}

export function runningLocalPlugins(): RunningLocalPlugin[] {
  return [];
}
