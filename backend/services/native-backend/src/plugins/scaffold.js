// The files of a new development plugin: manifest, features.json, the definition (id and
// name) and src/index.js with render-function Nav, Main and Context components. With example
// code the components show a little working content; without, they are empty.
import fs from 'node:fs';
import path from 'node:path';
import { MANIFEST_FILE } from './manifest.js';

export const PLUGIN_VERSION = '0.1.0';
export const PLUGIN_ICON = 'extension';
export const PLUGIN_DESCRIPTION = 'A development plugin';

const EMPTY_COMPONENTS = `
const Nav = { name: 'PluginNav', render: () => h('div', { class: 'q-pa-md' }) };
const Main = { name: 'PluginMain', render: () => h('div', { class: 'q-pa-md' }) };
const Context = { name: 'PluginContext', render: () => h('div', { class: 'q-pa-md' }) };
`;

const EXAMPLE_COMPONENTS = `
// Shared between the three views while the plugin is loaded.
const clicks = ref(0);

const Nav = {
  name: 'PluginNav',
  render: () =>
    h('div', { class: 'q-pa-md' }, [
      h('div', { class: 'text-subtitle2' }, definition.name),
      h('div', { class: 'text-caption text-grey' }, 'Edit src/index.js, then rebuild and reload.'),
    ]),
};

const Main = {
  name: 'PluginMain',
  setup() {
    const project = window.__quorvel?.getProjectId?.() ?? null;
    return () =>
      h('div', { class: 'q-pa-lg' }, [
        h('h5', { class: 'q-my-none' }, 'Hello from ' + definition.name),
        h('p', project ? 'Current environment: ' + project : 'No repository selected.'),
        h('button', { type: 'button', onClick: () => (clicks.value += 1) }, 'Clicked ' + clicks.value + ' times'),
      ]);
  },
};

const Context = {
  name: 'PluginContext',
  render: () => h('div', { class: 'q-pa-md text-caption' }, 'Clicks so far: ' + clicks.value),
};
`;

function files({ id, name, includeExample }) {
  const manifest = {
    id,
    name,
    version: PLUGIN_VERSION,
    description: PLUGIN_DESCRIPTION,
    icon: PLUGIN_ICON,
    entry: 'dist/index.js',
  };
  const features = {
    module: { id, name, version: PLUGIN_VERSION },
    features: includeExample
      ? [
          {
            id: `${id}-greeting`,
            name: 'Greeting',
            description: 'Show the greeting in the main view.',
            default: true,
            category: 'general',
          },
        ]
      : [],
  };
  const definition = { id, name, version: PLUGIN_VERSION, icon: PLUGIN_ICON };
  const imports = includeExample ? "import { h, ref } from 'vue';" : "import { h } from 'vue';";
  return {
    [MANIFEST_FILE]: JSON.stringify(manifest, null, 2) + '\n',
    'features.json': JSON.stringify(features, null, 2) + '\n',
    'src/definition.js': `// The module this plugin registers.\nexport default ${JSON.stringify(definition, null, 2)};\n`,
    'src/index.js': `${imports}
import definition from './definition.js';
${includeExample ? EXAMPLE_COMPONENTS : EMPTY_COMPONENTS}
export default {
  ...definition,
  navigationComponent: Nav,
  mainComponent: Main,
  contextComponent: Context,
};
`,
  };
}

// Writes the scaffold into `dir`, which must not exist yet.
export function writeScaffold(dir, fields) {
  fs.mkdirSync(path.dirname(dir), { recursive: true, mode: 0o700 });
  fs.mkdirSync(dir);
  for (const [rel, text] of Object.entries(files(fields))) {
    fs.mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    fs.writeFileSync(path.join(dir, rel), text);
  }
}
