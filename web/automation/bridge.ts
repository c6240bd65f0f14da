import { commands as defaultCommands, type Command } from './commands';
import type { CommandArguments } from './arguments';
import { capturePage } from './pageCapture';

export type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export interface AutomationBridge {
  _lastResult: { success: true; result: unknown } | { success: false; error: string } | null;
  execute(command: string, args?: CommandArguments | null): Promise<unknown>;
  screenshot(): Promise<string>;
  captureAndSend(): Promise<void>;
}

declare global {
  interface Window {
    __ZELVO_AUTOMATION__?: AutomationBridge;
  }
}

export interface BridgeParts {
  invoke: Invoke;
  screenshot?: () => Promise<string>;
  commands?: ReadonlyMap<string, Command>;
}

export function createAutomationBridge(parts: BridgeParts): AutomationBridge {
  const table = parts.commands ?? defaultCommands;
  const screenshot = parts.screenshot ?? (() => capturePage());
  // A capture asked for while one is being drawn joins it: on a busy machine a drawing can outlast the
  // server's wait, and the server asks again; starting a second drawing each time would only pile them up.
  let sending: Promise<void> | null = null;
  async function send(): Promise<void> {
    try {
      const data = await screenshot();
      await parts.invoke('automation_screenshot_data', { data });
      console.log('[Automation] Screenshot sent to backend');
    } catch (error) {
      console.error('[Automation] Screenshot capture failed:', error);
      throw error;
    }
  }
  return {
    _lastResult: null,

    async execute(command, args = {}) {
      console.log(`[Automation] Executing: ${command}`, args);
      const run = table.get(command);
      if (!run) throw new Error(`Unknown command: ${command}`);
      // The server passes `args` through whatever its JSON type; anything but an object holds no arguments.
      const commandArgs: CommandArguments = typeof args === 'object' && args !== null ? args : {};
      try {
        const result = await run(commandArgs);
        console.log('[Automation] Result:', result);
        return result;
      } catch (error) {
        console.error('[Automation] Error:', error);
        throw error;
      }
    },

    screenshot,

    captureAndSend() {
      sending ??= send().finally(() => {
        sending = null;
      });
      return sending;
    },
  };
}

export function installAutomationBridge(parts: BridgeParts): void {
  console.log('[Automation] Initializing...');
  window.__ZELVO_AUTOMATION__ = createAutomationBridge(parts);
  console.log('[Automation] Ready. HTTP API available at http://localhost:9876');
}
