/**
 * Loads the enabled plugins at start-up; the root layout awaits this before it shows the
 * modules. The loader itself lives with the plugins.
 */
export { loadPendingPlugins } from '../../plugins/loader/pending';
