/**
 * Loads the enabled plugins at start-up. No plugin loader is built in yet, so there is
 * nothing to wait for; the root layout awaits this before it shows the modules.
 */
export async function loadPendingPlugins(): Promise<void> {}
