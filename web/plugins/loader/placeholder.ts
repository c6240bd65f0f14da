// The module a plugin becomes when its code cannot be read or run.
import { defineComponent, h, markRaw, type Component } from 'vue';
import type { ModuleDefinition } from '../../modules/host/types';
import type { PluginManifest } from '../types';

/** A centred grey view with the plugin's name as a heading and `text` below it. */
export function createPluginPlaceholder(pluginName: string, text: string): Component {
  return markRaw(
    defineComponent({
      name: `${pluginName}Placeholder`,
      setup: () => () =>
        h('div', { class: 'plugin-placeholder column flex-center full-height text-grey text-center q-pa-md q-gutter-md' }, [
          h('div', { class: 'text-h6' }, pluginName),
          h('div', text),
        ]),
    }),
  );
}

export function placeholderDefinition(manifest: PluginManifest, error: unknown): ModuleDefinition {
  const message = error instanceof Error && error.message ? error.message : 'Unknown error';
  return {
    id: manifest.id,
    name: manifest.name,
    version: manifest.version,
    icon: manifest.icon || 'extension',
    navigationComponent: createPluginPlaceholder(manifest.name, 'Plugin failed to load. Check console for details.'),
    mainComponent: createPluginPlaceholder(manifest.name, message),
  };
}
