import { defineAsyncComponent } from 'vue';
import { addCloseGuard } from '../../app/platform';
import { defineExtensionPoint } from '../host/extensionPoints';
import { registerSettingsPanel } from '../host/settingsRegistry';
import { registerContextProvider } from '../host/contextProviders';
import { registerService } from '../host/moduleServices';
import type { ModuleDefinition } from '../host/types';
import { provideCodeSessions } from '../sharedSessions';
import CodeNav from './nav/CodeNav.vue';
import CodeContext from './context/CodeContext.vue';
import { registerCodeServices } from './codeServices';
import { useCodeModuleStore, type CodeRepoState } from './codeStore';
import { setUnsavedPrompt } from './unsavedPrompt';
import { dialogPrompt } from './unsaved/dialogPrompt';

const CodeMain = defineAsyncComponent(() => import('./CodeMain.vue'));
const CodeSettings = defineAsyncComponent(() => import('./settings/CodeSettings.vue'));

// One guard however often the module is registered.
let removeCloseGuard: (() => void) | null = null;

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
  repoState: {
    exportState: () => useCodeModuleStore().exportRepoState(),
    // The tabs belong to the repository's environment, or to the project outside one.
    importState: (saved, target) =>
      useCodeModuleStore().importRepoState(
        (saved as Partial<CodeRepoState> | null) ?? null,
        target.environmentId || target.projectId || '',
      ),
    hasUnsavedChanges: () => useCodeModuleStore().hasUnsavedChanges,
    settleUnsavedChanges: () => useCodeModuleStore().settleUnsavedChanges(),
  },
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
    registerCodeServices(registerService);
    // The terminal module's drawer, file links and drops reach the code store through this.
    provideCodeSessions(() => useCodeModuleStore());
    // Unsaved edits are asked about before their tabs go, and before the shell lets the window go.
    setUnsavedPrompt(dialogPrompt);
    removeCloseGuard?.();
    removeCloseGuard = addCloseGuard({
      pending: () => useCodeModuleStore().hasUnsavedChanges,
      settle: () => useCodeModuleStore().settleUnsavedChanges(),
    });
  },
  onActivate() {
    console.log('[Code] Module activated');
  },
  onDeactivate() {
    console.log('[Code] Module deactivated');
  },
};
