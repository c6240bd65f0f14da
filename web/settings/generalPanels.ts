import { registerSettingsPanel } from '../modules/host/settingsRegistry';
import FeaturesSettings from '../modules/host/FeaturesSettings.vue';
import GeneralSettings from './GeneralSettings.vue';
import AccountsSettings from './AccountsSettings.vue';
import QuorvelSettings from './QuorvelSettings.vue';
import RepositoriesSettings from './RepositoriesSettings.vue';
import SubrepoSettings from './SubrepoSettings.vue';
import PluginsSettings from './PluginsSettings.vue';
import AboutSettings from './AboutSettings.vue';

/** The eight general pages of the settings dialog, registered by the root layout when it mounts. */
export function registerGeneralSettingsPanels(): void {
  registerSettingsPanel({ id: 'general', name: 'General', icon: 'tune', order: 1, component: GeneralSettings });
  registerSettingsPanel({ id: 'accounts', name: 'Accounts', icon: 'manage_accounts', order: 2, component: AccountsSettings });
  registerSettingsPanel({ id: 'quorvel', name: 'Quorvel', icon: 'cloud', order: 3, component: QuorvelSettings });
  registerSettingsPanel({ id: 'repositories', name: 'Repositories', icon: 'source', order: 4, component: RepositoriesSettings });
  registerSettingsPanel({ id: 'subrepos', name: 'Subrepos', icon: 'account_tree', order: 4.5, component: SubrepoSettings });
  registerSettingsPanel({ id: 'features', name: 'Features', icon: 'extension', order: 5, component: FeaturesSettings });
  registerSettingsPanel({ id: 'plugins', name: 'Plugins', icon: 'extension', order: 6, component: PluginsSettings });
  registerSettingsPanel({ id: 'about', name: 'About', icon: 'info', order: 99, component: AboutSettings });
}
