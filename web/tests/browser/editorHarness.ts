// Builds the code editor's own page (tests/browser/editor-harness) with the project's build
// settings and serves it, for tests of the editor apart from the pane.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import vue from '@vitejs/plugin-vue';
import { startStaticServer } from './harness';

const root = fileURLToPath(new URL('./editor-harness', import.meta.url));

export async function serveEditorHarness(): Promise<{ origin: string; close: () => Promise<void> }> {
  const outDir = mkdtempSync(join(tmpdir(), 'quorvel-editor-harness-'));
  await build({
    configFile: false,
    root,
    logLevel: 'warn',
    plugins: [vue()],
    build: { outDir, emptyOutDir: true, minify: false, target: 'es2022', reportCompressedSize: false },
  });
  const server = await startStaticServer(outDir);
  return {
    origin: server.origin,
    close: async () => {
      await server.close();
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}
