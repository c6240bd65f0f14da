// Typing in the Markdown editor on a deterministic 500 KB document, in Chromium: the median time
// from a typed character to the frame after it, in MarkdownRichEditor (hosted as the editing pane
// hosts it: the text of every change handed back as its content) against a bare toolkit view
// holding the same document with the same schema and no plugins (the floor). The bare view is
// drawn with the editor's document stylesheet in the same kind of scrolling area, so that both
// lay out the same page. Prints both medians and their ratio.
// Usage: node bench/page/markdown-typing.mjs [characters per round]
// The bench page is built with the Vite of web/node_modules into a temporary folder.
import { createServer } from 'node:http'
import { createRequire } from 'node:module'
import { mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const web = fileURLToPath(new URL('../../web/', import.meta.url))
const require = createRequire(join(web, 'package.json'))
const { chromium } = require('playwright-core')
const { build, loadConfigFromFile } = await import(pathToFileURL(join(web, 'node_modules', 'vite', 'dist', 'node', 'index.js')).href)
const characters = Number(process.argv[2] ?? 40)
const ROUNDS = 3

// Headings, paragraphs with marks and links, tasks, nested lists, quotes, code and tables; no
// embeds, which would ask the service for their data.
function chapter(i) {
  const n = i % 89
  return [
    `### Chapter ${i}: notes on item ${n}`,
    `Plain prose for chapter ${i} runs on for a while with **strong words**, *emphasis*, \`inline_${n}\`,`,
    `~~old text~~, a [reference](https://example.org/ref/${n}) and a [[Linked Page ${n}]] in the middle of it.`,
    '',
    `- [ ] open task ${n} with [a link](docs/t${n}.md)`,
    `- [x] finished task ${n}`,
    '- an item',
    '  1. nested first',
    '  2. nested second',
    '',
    `> Quoted remark ${n}, *styled* as well.`,
    '',
    '```python',
    `def chapter_${n}(value):`,
    `    return value * ${n}  # - [ ] not a task`,
    '```',
    '',
    '| Key | Value | Note |',
    '| --- | ----: | :--: |',
    `| k${n} | ${n * 3} | **n** |`,
    `| j${n} | ${n + 7} | \`c\` |`,
    '',
  ].join('\n')
}

const parts = []
let size = 0
for (let i = 0; size < 500 * 1024; i++) {
  const part = chapter(i)
  parts.push(part)
  size += part.length + 1
}
const documentText = parts.join('\n')

const folder = mkdtempSync(join(tmpdir(), 'markdown-typing-'))
const markdown = (path) => JSON.stringify(join(web, 'editors', 'markdown', path))
const editor = JSON.stringify(join(web, 'editors', 'markdown-editor', 'MarkdownRichEditor.vue'))
const documentStyles = JSON.stringify(join(web, 'editors', 'markdown-editor', 'markdown-document.css'))
writeFileSync(join(folder, 'document.md'), documentText)
writeFileSync(
  join(folder, 'index.html'),
  '<!DOCTYPE html><html><head><meta charset="utf-8"><title>typing</title>' +
    '<style>html, body, #app { height: 100%; margin: 0 }</style></head>' +
    '<body><div id="app"></div><script type="module" src="./main.ts"></script></body></html>',
)
// Either variant, chosen by the address: ?variant=editor or ?variant=bare.
writeFileSync(
  join(folder, 'main.ts'),
  `
import 'quasar/dist/quasar.css'
import 'prosemirror-view/style/prosemirror.css'
import ${documentStyles}
import { Quasar } from 'quasar'
import { createApp, defineComponent, h, ref } from 'vue'
import { EditorState } from 'prosemirror-state'
import { EditorView } from 'prosemirror-view'
import { markdownSchema } from ${markdown('schema.ts')}
import { markdownParser } from ${markdown('parser.ts')}
import MarkdownRichEditor from ${editor}
import text from './document.md?raw'

const variant = new URLSearchParams(location.search).get('variant')
const app = document.getElementById('app')!
if (variant === 'bare') {
  app.className = 'markdown-editing-area'
  new EditorView(app, { state: EditorState.create({ schema: markdownSchema, doc: markdownParser.parse(text) }) })
} else {
  const Host = defineComponent(() => {
    const content = ref(text)
    return () => h(MarkdownRichEditor, { content: content.value, filePath: 'docs/notes.md', onChange: (next: string) => (content.value = next) })
  })
  createApp(Host).use(Quasar).mount(app)
}

// Each key press: from its keydown to the message posted in the frame that follows it.
const samples: number[] = []
;(window as unknown as { samples: number[] }).samples = samples
document.addEventListener('keydown', () => {
  const start = performance.now()
  requestAnimationFrame(() => {
    const channel = new MessageChannel()
    channel.port1.onmessage = () => samples.push(performance.now() - start)
    channel.port2.postMessage(0)
  })
}, true)
;(window as unknown as { ready: boolean }).ready = true
`,
)
symlinkSync(join(web, 'node_modules'), join(folder, 'node_modules'))
const { config: pageConfig } = await loadConfigFromFile({ command: 'build', mode: 'production' }, join(web, 'vite.config.ts'))
await build({
  configFile: false,
  root: folder,
  logLevel: 'error',
  plugins: [
    (await import(pathToFileURL(require.resolve('@vitejs/plugin-vue')).href)).default(),
    (await import(pathToFileURL(require.resolve('@quasar/vite-plugin')).href)).quasar({ sassVariables: false, autoImportComponentCase: 'combined' }),
  ],
  // The page's own build settings, as the built page has them.
  define: pageConfig.define,
  build: { outDir: join(folder, 'dist'), emptyOutDir: true, target: 'es2022', chunkSizeWarningLimit: 8192 },
})

const dist = join(folder, 'dist')
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' }
const server = createServer((request, response) => {
  const path = new URL(request.url ?? '/', 'http://localhost').pathname
  let file = resolve(dist, `.${normalize(path)}`)
  if (!file.startsWith(dist + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) file = join(dist, 'index.html')
  response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file))
})
await new Promise((done) => server.listen(0, '127.0.0.1', done))
const origin = `http://127.0.0.1:${server.address().port}`

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
})

// Loads a variant, puts the caret at the start of a paragraph in the middle of the document and
// types; gives the time of each character.
async function typeInto(variant) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } })
  await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()))
  const page = await context.newPage()
  // Generous deadlines: on a busy machine the 500 KB page takes a while to load.
  await page.goto(`${origin}/?variant=${variant}`, { timeout: 180_000 })
  await page.waitForFunction(() => window.ready && document.querySelector('.ProseMirror p'), null, { timeout: 180_000 })
  const target = await page.evaluateHandle(() => {
    const paragraphs = [...document.querySelectorAll('.ProseMirror > p')]
    const middle = paragraphs[Math.floor(paragraphs.length / 2)]
    middle.scrollIntoView({ block: 'center' })
    return middle
  })
  await target.asElement().click({ position: { x: 2, y: 4 } })
  for (let i = 0; i < characters + 5; i++) {
    await page.keyboard.press(String.fromCharCode(97 + (i % 26)))
    await page.waitForFunction((count) => window.samples.length >= count, i + 1, { timeout: 60_000 })
  }
  const samples = await page.evaluate(() => window.samples.slice(5))
  await context.close()
  return samples
}

const times = { bare: [], editor: [] }
for (let round = 0; round < ROUNDS; round++) {
  times.bare.push(...(await typeInto('bare')))
  times.editor.push(...(await typeInto('editor')))
}
await browser.close()
server.close()
rmSync(folder, { recursive: true, force: true })

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const [bare, edited] = [median(times.bare), median(times.editor)]
console.log(`markdown typing: ${(documentText.length / 1024).toFixed(0)} KB, ${parts.length} chapters, ${ROUNDS} × ${characters} characters in Chromium`)
console.log(`  bare toolkit view (floor)   ${bare.toFixed(1).padStart(8)} ms`)
console.log(`  MarkdownRichEditor          ${edited.toFixed(1).padStart(8)} ms   editor / floor ${(edited / bare).toFixed(2)}`)
