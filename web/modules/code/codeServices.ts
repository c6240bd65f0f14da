// The operations the code module offers other modules, each on the store's current project.
import type { ServiceHandler } from '../host/types';
import { useCodeModuleStore } from './codeStore';

type Register = (moduleId: string, serviceName: string, handler: ServiceHandler, description?: string) => void;

export function registerCodeServices(register: Register): void {
  const store = () => useCodeModuleStore();

  register(
    'code',
    'openFile',
    async (args) => {
      const code = store();
      const project = code.currentProjectId;
      if (project && typeof args.path === 'string') await code.openFile(project, args.path);
    },
    'Open a file in the current project',
  );
  register('code', 'getActiveFile', () => store().activeFile, 'The active file');
  register('code', 'getOpenFiles', () => store().openFiles, 'The open files');
  register(
    'code',
    'saveActiveFile',
    async () => {
      const code = store();
      const project = code.currentProjectId;
      if (project && code.activeFile) await code.saveFile(project, code.activeFile.path);
    },
    'Save the active file',
  );
  register(
    'code',
    'saveAllFiles',
    async () => {
      const code = store();
      if (code.currentProjectId) await code.saveAllFiles(code.currentProjectId);
    },
    'Save every modified file',
  );
}
