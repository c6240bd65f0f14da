import { build } from 'esbuild';
import type { Plugin } from 'vite';

const VIRTUAL_ID = 'virtual:pagecanvas-url';
const RESOLVED_ID = `\0${VIRTUAL_ID}`;
const DEV_PATH = '/@pagecanvas.js';

// Bundles the page-capture renderer into one classic script that defines window.pagecanvas.
async function bundleRenderer(entry: string): Promise<string> {
  const result = await build({
    entryPoints: [entry],
    bundle: true,
    format: 'iife',
    minify: true,
    write: false,
    target: 'es2020',
    legalComments: 'none',
  });
  const file = result.outputFiles[0];
  if (!file) throw new Error('page-capture renderer produced no output');
  return file.text;
}

// Emits the renderer as assets/pagecanvas.<hash>.js and gives its URL to `import ... from 'virtual:pagecanvas-url'`.
export function pagecanvasAsset(entry: string): Plugin {
  let serving = false;
  return {
    name: 'quorvel-pagecanvas-asset',
    configResolved(config) {
      serving = config.command === 'serve';
    },
    resolveId(id) {
      return id === VIRTUAL_ID ? RESOLVED_ID : undefined;
    },
    async load(id) {
      if (id !== RESOLVED_ID) return undefined;
      if (serving) return `export default ${JSON.stringify(DEV_PATH)}`;
      const referenceId = this.emitFile({ type: 'asset', name: 'pagecanvas.js', source: await bundleRenderer(entry) });
      return `export default import.meta.ROLLUP_FILE_URL_${referenceId}`;
    },
    configureServer(server) {
      server.middlewares.use(DEV_PATH, (_request, response, next) => {
        bundleRenderer(entry).then((code) => {
          response.setHeader('Content-Type', 'text/javascript');
          response.end(code);
        }, next);
      });
    },
  };
}
