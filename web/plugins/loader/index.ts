export { acquirePluginLock } from './state';
export { loadPluginCode } from './bundle';
export { createPluginPlaceholder } from './placeholder';
export { checkPluginDependencies, sortPluginsByDependencies } from './dependencies';
export { CHANGED_BUNDLE_TEXT, loadPlugin, reloadPlugin, unloadPlugin, type LoadOptions } from './load';
export { loadPendingPlugins } from './pending';
export { readPendingPluginsAhead } from './ahead';
