import { PRODUCT_SITE_URL } from '../../app/buildSettings';
import type { ModuleDefinition } from '../host/types';
import { useBrowserStore, type BrowserRepoState } from './browserStore';
import BrowserNavigation from './views/BrowserNavigation.vue';
import BrowserPanel from './views/BrowserPanel.vue';

export const browserModule: ModuleDefinition = {
  id: 'browser',
  name: 'Browser',
  icon: 'public',
  order: 3,
  version: '1.0.0',
  renderMode: 'default',
  navigationComponent: BrowserNavigation,
  mainComponent: BrowserPanel,
  requiresRepository: false,
  repoState: {
    exportState: () => useBrowserStore().exportRepoState(),
    importState: (saved) => useBrowserStore().importRepoState((saved as BrowserRepoState | null) ?? null),
  },
  onActivate() {
    console.log('[Browser] Module activated');
    const store = useBrowserStore();
    if (store.tabs.length === 0) store.openTab(PRODUCT_SITE_URL, 'Quorvel');
  },
  onDeactivate() {
    console.log('[Browser] Module deactivated');
  },
};
