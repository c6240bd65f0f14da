// Lint rules of the page: the recommended sets of JavaScript, TypeScript and Vue, import cycles, and the
// layers of the page's folders. Formatting is Prettier's alone (eslint-config-prettier turns off what clashes).
import { fileURLToPath } from 'node:url';
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import pluginVue from 'eslint-plugin-vue';
import vueParser from 'vue-eslint-parser';
import { importX } from 'eslint-plugin-import-x';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import prettier from 'eslint-config-prettier';
import globals from 'globals';

const webDir = fileURLToPath(new URL('.', import.meta.url));

// The page's folders from the bottom up: a folder imports only from its own layer and the layers below it.
// `web/app` sits at both ends: its shell bridge, styles and kit components are the base, and its composition root (start-up, boot steps, router, root layout and pages) is the top that wires everything.
const layers = [
  {
    // Shell bridge, styles, kit components, build settings, and the page's automation bridge.
    name: 'base',
    folders: ['app/platform', 'app/styles', 'app/components', 'app/buildSettings.ts', 'app/formatSize.ts', 'automation'],
  },
  // Service clients, database layer, accounts, file watcher.
  { name: 'services', folders: ['services'] },
  // Module host (registry, extension points, module services, settings panels) and the global selection
  // store, which switches repositories through the registered modules.
  { name: 'host', folders: ['modules/host', 'app/stores'] },
  // Markdown editor and file viewers.
  { name: 'editors', folders: ['editors'] },
  // The features, side by side: the code, terminal and browser modules, the workspace, chat, settings, plugins.
  {
    name: 'features',
    folders: [
      'modules/code',
      'modules/terminal',
      'modules/browser',
      'modules/_template',
      'workspace',
      'chat',
      'settings',
      'plugins',
    ],
  },
  // Composition root: start-up, boot steps, router, the root layout and the pages.
  {
    name: 'composition',
    folders: ['app/start', 'app/boot', 'app/router', 'app/layouts', 'app/pages', 'app/App.vue', 'app/main.ts'],
  },
];

// One zone per pair of layers: the files of the lower layer may not import from the higher one.
const layerZones = layers.flatMap((lower, index) =>
  layers.slice(index + 1).map((higher) => ({
    target: lower.folders,
    from: higher.folders,
    message: `The ${lower.name} layer does not import from the ${higher.name} layer above it.`,
  })),
);

const sourceFiles = ['**/*.ts', '**/*.vue', '**/*.js', '**/*.mjs'];

export default tseslint.config(
  { ignores: ['node_modules/', 'dist/', 'editors/markdown/fixtures/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...pluginVue.configs['flat/recommended'],
  {
    files: sourceFiles,
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.browser, ...globals.node },
      // Also given to .ts files: the import rules read the .vue files they import with these options.
      parserOptions: { parser: tseslint.parser, extraFileExtensions: ['.vue'] },
    },
  },
  {
    files: ['**/*.vue'],
    languageOptions: { parser: vueParser },
  },
  {
    files: sourceFiles,
    plugins: { 'import-x': importX },
    settings: {
      // .vue files are read with the Vue parser, so that their imports count for cycles and layers too.
      'import-x/extensions': ['.ts', '.js', '.mjs', '.vue'],
      'import-x/parsers': { 'vue-eslint-parser': ['.vue'], '@typescript-eslint/parser': ['.ts', '.js', '.mjs'] },
      // The TypeScript resolver reads the aliases of tsconfig.json (`@/`, `@zelvo/api/`).
      'import-x/resolver-next': [createTypeScriptImportResolver({ project: `${webDir}tsconfig.json` })],
    },
    rules: {
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
      'import-x/no-restricted-paths': ['error', { basePath: webDir, zones: layerZones }],
    },
  },
  {
    rules: {
      // Style, not faults, and broken by much of today's code.
      'vue/multi-word-component-names': 'off',
      'vue/require-default-prop': 'off',
      'vue/attribute-hyphenation': 'off',
      'vue/v-on-event-hyphenation': 'off',
      // Terminal input, escapes and addresses are filtered for control characters on purpose.
      'no-control-regex': 'off',
      // Deliberately unused names start with an underscore.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
    },
  },
  {
    // Test files define throwaway components beside each other, and put together the layers they check
    // as the composition root does (cycles still count).
    files: ['**/*.test.ts', 'tests/**'],
    rules: { 'vue/one-component-per-file': 'off', 'import-x/no-restricted-paths': 'off' },
  },
  {
    // Browser tests reach into the page's own objects (the app, its stores) from page.evaluate.
    files: ['tests/browser/**'],
    rules: { '@typescript-eslint/no-explicit-any': 'off' },
  },
  prettier,
);
