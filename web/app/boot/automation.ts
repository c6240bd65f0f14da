import { isZelvo } from '../platform/shellDetection';
import { installAutomationBridge } from '../../automation/bridge';

// Installs the automation bridge, inside the desktop shell only; never awaited.
export default function automation(): void {
  if (!isZelvo()) return;
  void initialise().catch((error: unknown) => console.error('[Automation] Failed to initialize:', error));
}

async function initialise(): Promise<void> {
  installAutomationBridge({
    // The framework's command interface is a chunk of its own, loaded on first use.
    invoke: async (command, args) => (await import('@zelvo/api/core')).invoke(command, args),
  });
}
