import type { BootContext } from './context';
import { installPluginApi } from '../../plugins/pluginApi';

// Puts the plugin interface object `__quorvel` on the window before any plugin loads.
export default function pluginApi({ store }: Pick<BootContext, 'store'>): void {
  installPluginApi(store);
}
