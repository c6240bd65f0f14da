// The kit's components under global names, for the templates of plugins. The components are a chunk of
// their own that the page's first view does not need, so they are registered once the page is idle after
// it has started, or at once when plugin code asks for them first; plugin code waits for
// `kitComponentsRegistered()` before it runs.
import type { App } from 'vue';
import { whenIdle } from '../platform/whenIdle';

type KitChunk = Pick<typeof import('./kitComponents'), 'kebabName' | 'kitComponents'>;
type Schedule = (start: () => void) => void;

// Past the start-up's own work, which takes well under a second on a machine at rest.
const afterStartUp: Schedule = (start) => whenIdle(start, 3_000, 1_000);

// Starts the registration set up last, once; settles when it has ended, whether it succeeded or not.
let startRegistration: () => Promise<void> = () => Promise.resolve();

/** Sets up registering every kit component under its own name and its kebab-case form. */
export function registerKitComponents(
  app: App,
  load: () => Promise<KitChunk> = () => import('./kitComponents'),
  schedule: Schedule = afterStartUp,
): void {
  let registration: Promise<void> | null = null;
  const start = () =>
    (registration ??= load().then(
      ({ kebabName, kitComponents }) => {
        const entries = Object.entries(kitComponents);
        for (const [name, component] of entries) {
          app.component(name, component);
          app.component(kebabName(name), component);
        }
        console.log(`[ComponentGlobals] Registered ${entries.length} components for plugin access`);
      },
      // Plugins still run without them, as when the boot step itself could not be loaded.
      (error: unknown) => console.error('[Boot] Boot error:', error),
    ));
  startRegistration = start;
  schedule(() => void start());
}

/** Settles once the registration set up last has ended, starting it if it has not begun. */
export function kitComponentsRegistered(): Promise<void> {
  return startRegistration();
}
