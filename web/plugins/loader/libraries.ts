// The three libraries a plugin bundle receives, in a chunk of their own that loads with the first
// plugin. The view framework is its runtime-only build: plugins bring compiled render functions.
// The component kit's namespace is put together from the very modules the page itself uses (its
// packaged single-file build would be a second copy, blind to the page's kit instance).
import * as Vue from 'vue';
import * as Pinia from 'pinia';
import { Quasar as QuasarPlugin } from 'quasar';
import * as components from 'quasar/src/components.js';
import * as composables from 'quasar/src/composables.js';
import * as directives from 'quasar/src/directives.js';
import * as plugins from 'quasar/src/plugins.js';
import * as utils from 'quasar/src/utils.js';

const Quasar: Readonly<Record<string, unknown>> = Object.freeze({
  ...components,
  ...directives,
  ...plugins,
  ...composables,
  ...utils,
  Quasar: QuasarPlugin,
});

export const pluginLibraries = { vue: Vue, pinia: Pinia, quasar: Quasar } as const;
