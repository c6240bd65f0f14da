// Builds the kit page with the page's own build tools and kit plugin, into a folder of its own. The
// sources are copied beside a link to the page's packages, so that they resolve as the page's do.
import { cpSync, mkdtempSync, readFileSync, symlinkSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = fileURLToPath(new URL('.', import.meta.url))
const web = fileURLToPath(new URL('../../../web', import.meta.url))

// A package of the page, imported by its "import" entry.
async function webPackage(name) {
  const folder = join(web, 'node_modules', name)
  const { exports } = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'))
  const entry = typeof exports['.'] === 'string' ? exports['.'] : exports['.'].import
  return import(pathToFileURL(join(folder, entry)).href)
}

// Returns the folder with the built page, to be served under `base` ("/kit/").
export async function buildKitPage(base) {
  const work = mkdtempSync(join(tmpdir(), 'quorvel-kit-page-'))
  const source = join(work, 'src')
  cpSync(here, source, { recursive: true, filter: (path) => !path.endsWith('build.mjs') })
  symlinkSync(join(web, 'node_modules'), join(source, 'node_modules'))
  const { build } = await webPackage('vite')
  const { default: vue } = await webPackage('@vitejs/plugin-vue')
  const { quasar, transformAssetUrls } = await webPackage('@quasar/vite-plugin')
  const out = join(work, 'dist')
  await build({
    root: source,
    base,
    logLevel: 'error',
    configFile: false,
    plugins: [vue({ template: { transformAssetUrls } }), quasar({ sassVariables: false, autoImportComponentCase: 'combined' })],
    resolve: { alias: [{ find: /^@\//, replacement: `${web}/` }] },
    build: { outDir: out, emptyOutDir: true, target: 'es2022', assetsInlineLimit: 0 },
  })
  return { dir: out, work }
}
