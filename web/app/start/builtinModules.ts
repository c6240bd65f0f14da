import { registerModule } from '../../modules/host/moduleRegistry';
import { codeModule } from '../../modules/code/codeModule';
import { terminalModule } from '../../modules/terminal/terminalModule';
import { browserModule } from '../../modules/browser/browserModule';

let registered = false;

/** Queues the built-in modules in their fixed order; code, first while none is active, becomes active. */
export function registerBuiltinModules(): void {
  if (registered) return;
  registered = true;
  for (const module of [codeModule, terminalModule, browserModule]) {
    registerModule(module).catch(() => undefined);
  }
}
