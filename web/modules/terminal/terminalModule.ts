import { defineAsyncComponent } from 'vue';
import { defineExtensionPoint } from '../host/extensionPoints';
import { registerSettingsPanel } from '../host/settingsRegistry';
import { registerContextProvider } from '../host/contextProviders';
import { registerService } from '../host/moduleServices';
import type { ModuleDefinition } from '../host/types';
import { useTerminalStore } from './terminalStore';
import { DISCOVERY_INTERVAL_MS } from './discovery/sessionDiscovery';
import TerminalNav from './views/TerminalNav.vue';
import TerminalContext from './context/TerminalContext.vue';

// The terminals and the settings page are loaded when first shown.
const TerminalMain = defineAsyncComponent(() => import('./views/TerminalMain.vue'));
const TerminalSettings = defineAsyncComponent(() => import('./settings/TerminalSettings.vue'));

const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

// Sessions opened by other modules; they are not placed in the layout.
function openSession(args: Record<string, unknown>) {
  return useTerminalStore().createSession({ cwd: text(args.cwd), environmentId: text(args.environmentId) });
}

export const terminalModule: ModuleDefinition = {
  id: 'terminal',
  name: 'Terminal',
  icon: 'terminal',
  order: 5,
  version: '1.0.0',
  renderMode: 'overlay',
  navigationComponent: TerminalNav,
  mainComponent: TerminalMain,
  contextComponent: TerminalContext,
  requiresRepository: false,
  repoState: {
    exportState: () => useTerminalStore().exportRepoState(),
    importState: (saved, target) => useTerminalStore().importRepoState(saved, target.environmentId),
  },
  onRegister() {
    console.log('[Terminal] Module registered');
    defineExtensionPoint({
      id: 'terminal:toolbar',
      name: 'Terminal Toolbar',
      description: 'Buttons in the terminal toolbar',
      type: 'buttons',
    });
    defineExtensionPoint({
      id: 'terminal:context-menu',
      name: 'Terminal Context Menu',
      description: 'Right-click menu items in terminal',
      type: 'menu-items',
    });
    defineExtensionPoint({
      id: 'terminal:session-menu',
      name: 'Session Menu',
      description: 'Right-click menu items on terminal sessions',
      type: 'menu-items',
    });
    registerSettingsPanel({
      id: 'terminal-settings',
      name: 'Terminal',
      icon: 'terminal',
      order: 15,
      component: TerminalSettings,
    });
    registerContextProvider({
      id: 'terminal',
      name: 'Terminal',
      icon: 'terminal',
      component: TerminalContext,
      closeable: true,
    });
    registerService(
      'terminal',
      'open',
      (args) => {
        openSession(args);
      },
      'Open a terminal session',
    );
    registerService(
      'terminal',
      'execute',
      (args) => {
        const session = openSession(args);
        console.log('[Terminal] Execute command:', args.command, 'in session:', session.id);
      },
      'Open a terminal session for a command',
    );
    registerService(
      'terminal',
      'sendToActive',
      (args) => {
        if (useTerminalStore().activeSession) console.log('[Terminal] Send to active:', args.text);
      },
      'Send text to the active session',
    );
    registerService('terminal', 'getActive', () => useTerminalStore().activeSession, 'The active session');
  },
  async onActivate() {
    console.log('[Terminal] Module activated');
    const store = useTerminalStore();
    await store.init();
    store.startDiscoveryPolling(DISCOVERY_INTERVAL_MS);
  },
  onDeactivate() {
    console.log('[Terminal] Module deactivated');
    useTerminalStore().stopDiscoveryPolling();
  },
};
