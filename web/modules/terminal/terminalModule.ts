import { defineExtensionPoint } from '../host/extensionPoints';
import { registerSettingsPanel } from '../host/settingsRegistry';
import { registerContextProvider } from '../host/contextProviders';
import { registerService } from '../host/moduleServices';
import { placeholderView } from '../placeholderView';
import type { ModuleDefinition } from '../host/types';
import { useTerminalStore } from './terminalStore';
import { DISCOVERY_INTERVAL_MS } from './discovery/sessionDiscovery';

const TerminalNav = placeholderView('TerminalNav', 'Terminals');
const TerminalMain = placeholderView('TerminalMain', 'Terminal');
const TerminalContext = placeholderView('TerminalContext', 'Sessions');
const TerminalSettings = placeholderView('TerminalSettings', 'Terminal settings');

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
    // Stand-ins until the terminal store has sessions.
    registerService('terminal', 'open', () => undefined, 'Open a terminal session');
    registerService('terminal', 'execute', () => undefined, 'Open a terminal session for a command');
    registerService('terminal', 'sendToActive', () => undefined, 'Send text to the active session');
    registerService('terminal', 'getActive', () => null, 'The active session');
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
