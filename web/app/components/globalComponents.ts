// The kit's components under global names, for the templates of plugins. The components are a chunk of
// their own that the page's first view does not need, so they are registered when it arrives rather than
// before the page mounts; plugin code waits for `kitComponentsRegistered()` before it runs.
import type { App } from 'vue';

let registered: Promise<void> = Promise.resolve();

type KitChunk = Pick<typeof import('./kitComponents'), 'kebabName' | 'kitComponents'>;

/** Starts registering every kit component under its own name and its kebab-case form. */
export function registerKitComponents(app: App, load: () => Promise<KitChunk> = () => import('./kitComponents')): Promise<void> {
  registered = load().then(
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
  );
  return registered;
}

/** Settles once the registration started last has ended, whether it succeeded or not. */
export function kitComponentsRegistered(): Promise<void> {
  return registered;
}
