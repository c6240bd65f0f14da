import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';
import { buildSettingDefines } from './vite/buildSettings';
import { bootPreload } from './vite/bootPreload';
import { pagecanvasAsset } from './vite/pagecanvasAsset';

const webDir = fileURLToPath(new URL('.', import.meta.url));
const frameworkPageDir = fileURLToPath(new URL('../framework/page', import.meta.url));
const outDir = fileURLToPath(new URL('../dist/spa', import.meta.url));

// Every emitted file is assets/<name>.<8 lower-case hex>.<ext>; the shell embeds them as they are.
const hashedName = 'assets/[name].[hash:8]';

export default defineConfig({
  root: webDir,
  base: '/',
  plugins: [
    vue({ template: { transformAssetUrls } }),
    quasar({ sassVariables: false, autoImportComponentCase: 'combined' }),
    pagecanvasAsset(fileURLToPath(new URL('./automation/pagecanvas-entry.ts', import.meta.url))),
    bootPreload(fileURLToPath(new URL('./app/boot/', import.meta.url))),
  ],
  resolve: {
    alias: [
      { find: /^@zelvo\/api\//, replacement: `${frameworkPageDir}/` },
      { find: /^@\//, replacement: `${webDir}` },
    ],
  },
  define: buildSettingDefines(process.env),
  build: {
    outDir,
    emptyOutDir: true,
    target: 'es2022',
    // Fonts and images stay files of their own instead of data URLs.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    rollupOptions: {
      output: {
        hashCharacters: 'hex',
        entryFileNames: `${hashedName}.js`,
        chunkFileNames: `${hashedName}.js`,
        assetFileNames: `${hashedName}.[ext]`,
      },
    },
  },
  server: { host: '127.0.0.1' },
  preview: { host: '127.0.0.1' },
});
