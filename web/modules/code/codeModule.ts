import { defineExtensionPoint } from '../host/extensionPoints';
import { registerSettingsPanel } from '../host/settingsRegistry';
import { registerContextProvider } from '../host/contextProviders';
import { registerService } from '../host/moduleServices';
import { placeholderView } from '../placeholderView';
import type { ModuleDefinition } from '../host/types';
import { CodeNav } from './codeNavigation';
import ChatHistoryPanel from '../../chat/ChatHistoryPanel.vue';

const CodeMain = placeholderView('CodeMain', 'Editor');
// Until the context panel with its file, terminal and chat-history tabs is built, the context area
// holds the chat history alone.
const CodeContext = ChatHistoryPanel;
const CodeSettings = placeholderView('CodeSettings', 'Editor settings');

export const codeModule: ModuleDefinition = {
  id: 'code',
  name: '<Code>',
  icon: '',
  order: 1,
  version: '1.0.0',
  navigationComponent: CodeNav,
  mainComponent: CodeMain,
  contextComponent: CodeContext,
  requiresRepository: true,
  onRegister() {
    console.log('[Code] Module registered');
    defineExtensionPoint({
      id: 'code:editor-toolbar',
      name: 'Editor Toolbar',
      description: 'Buttons in the code editor toolbar',
      type: 'buttons',
    });
    defineExtensionPoint({
      id: 'code:file-context-menu',
      name: 'File Context Menu',
      description: 'Right-click menu items for files',
      type: 'menu-items',
    });
    defineExtensionPoint({
      id: 'code:editor-context-menu',
      name: 'Editor Context Menu',
      description: 'Right-click menu items in the editor',
      type: 'menu-items',
    });
    registerSettingsPanel({ id: 'code-settings', name: 'Editor', icon: 'code', order: 10, component: CodeSettings });
    registerContextProvider({ id: 'code', name: 'File Info', icon: 'code', component: CodeContext, closeable: true });
    // Stand-ins until the code store has files to open and save.
    registerService('code', 'openFile', () => undefined, 'Open a file in the current project');
    registerService('code', 'getActiveFile', () => null, 'The active file');
    registerService('code', 'getOpenFiles', () => [], 'The open files');
    registerService('code', 'saveActiveFile', () => undefined, 'Save the active file');
    registerService('code', 'saveAllFiles', () => undefined, 'Save every modified file');
  },
  onActivate() {
    console.log('[Code] Module activated');
  },
  onDeactivate() {
    console.log('[Code] Module deactivated');
  },
};
