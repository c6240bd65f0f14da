// Builds a development plugin: src/index.js → dist/index.js, one script that the page runs as
// the body of (exports, require, Vue, Pinia, Quasar). The three libraries stay external, so
// the bundle's imports become calls of that `require`; there is no `module`, so a footer sets
// `exports.default` from the bundle's default export.
import path from 'node:path';
import * as esbuild from 'esbuild';

const GLOBAL = '__quorvelPlugin';

function errorText(err) {
  const list = Array.isArray(err?.errors) ? err.errors : [];
  if (!list.length) return err?.message || 'Build failed';
  return list
    .map((e) => (e.location ? `${e.location.file}:${e.location.line}:${e.location.column}: ${e.text}` : e.text))
    .join('\n');
}

// → {success: true} | {success: false, error}
export async function buildPlugin(dir) {
  try {
    await esbuild.build({
      absWorkingDir: dir,
      entryPoints: [path.join(dir, 'src', 'index.js')],
      outfile: path.join(dir, 'dist', 'index.js'),
      bundle: true,
      format: 'iife',
      globalName: GLOBAL,
      platform: 'browser',
      target: 'es2020',
      external: ['vue', 'pinia', 'quasar'],
      footer: { js: `exports.default = ${GLOBAL}.default;` },
      logLevel: 'silent',
      write: true,
    });
    return { success: true };
  } catch (err) {
    return { success: false, error: errorText(err) };
  }
}
