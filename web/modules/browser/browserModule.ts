import { placeholderView } from '../placeholderView';
import type { ModuleDefinition } from '../host/types';

const BrowserNavigation = placeholderView('BrowserNavigation', 'No tabs open');
const BrowserPanel = placeholderView('BrowserPanel', 'No browser tabs open');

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
  onActivate() {
    console.log('[Browser] Module activated');
  },
  onDeactivate() {
    console.log('[Browser] Module deactivated');
  },
};
