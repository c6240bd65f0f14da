import { defineAsyncComponent } from 'vue';
import { registerSettingsPanel } from '../modules/host/settingsRegistry';

// Each page is loaded when the settings dialog first shows it.
const FeaturesSettings = defineAsyncComponent(() => import('../modules/host/FeaturesSettings.vue'));
const GeneralSettings = defineAsyncComponent(() => import('./GeneralSettings.vue'));
const AccountsSettings = defineAsyncComponent(() => import('./AccountsSettings.vue'));
const QuorvelSettings = defineAsyncComponent(() => import('./QuorvelSettings.vue'));
const RepositoriesSettings = defineAsyncComponent(() => import('./RepositoriesSettings.vue'));
const SubrepoSettings = defineAsyncComponent(() => import('./SubrepoSettings.vue'));
const PluginsSettings = defineAsyncComponent(() => import('./PluginsSettings.vue'));
const AboutSettings = defineAsyncComponent(() => import('./AboutSettings.vue'));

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
