// A 5 MB file of 100,000 lines in the code module's editing pane, in Chromium on the built page against
// the real service, side by side with a bare CodeMirror page (state and view only) holding the same text:
// the median time to open the file (from openFile, or from the bare page's read of it, to the first
// painted lines) and the median time from a key press to the next frame, with the pane's minimap off and on.
// A second bare page carrying the code editor's own parts and grammar, without the pane, shows how much
// of the difference is the editor's parts and how much the pane around them; a third carries only
// CodeMirror's own TypeScript grammar and default highlight style, the least a highlighted view costs.
// Usage: node bench/page/editor-large-file.mjs [keystrokes] [opens]   (after `cd web && npm run build`)
// Frames are not held to the display rate (--disable-frame-rate-limit), so a frame follows the work.
// The page reaches the service on its fixed port 4446, so the run takes a network namespace of its own
// when it can.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import {
  SERVICE_PORT,
  launchChromium,
  loopbackOnly,
  median,
  runIsolated,
  serveBuiltPage,
  startService,
  webDir,
  webRequire,
} from './page-run.mjs'

const keystrokes = Number(process.argv[2] ?? 300)
const opens = Number(process.argv[3] ?? 5)
const LINES = 100_000
const PROJECT = 'bench-editor'
const FILE = 'src/large.ts'

runIsolated(import.meta.url, [keystrokes, opens])

const esbuild = webRequire('esbuild')

// 100,000 lines of 49 characters and a line break: 5 MB of code.
function largeText() {
  const lines = []
  for (let i = 0; i < LINES; i++) lines.push(`export const value${i} = ${i} * 2; // line ${i}`.padEnd(49, ' ').slice(0, 49))
  return lines.join('\n') + '\n'
}

// The bare page: CodeMirror's state and view, nothing else, reading the file from the service. With
// "?parts" it also carries the code editor's own parts and grammar, without the pane around them,
// which shows how much of the pane's time is the editor's parts. With "?highlighted" it carries
// CodeMirror's TypeScript grammar and default highlight style alone.
const bareDir = mkdtempSync(join(tmpdir(), 'quorvel-bench-bare-'))
writeFileSync(
  join(bareDir, 'entry.js'),
  `import { EditorState } from '@codemirror/state'
   import { EditorView } from '@codemirror/view'
   import { javascript } from '@codemirror/lang-javascript'
   import { defaultHighlightStyle, syntaxHighlighting } from '@codemirror/language'
   import { createSwitches, editorExtensions } from ${JSON.stringify(join(webDir, 'modules/code/editor/editorExtensions.ts'))}
   const query = new URLSearchParams(location.search)
   const parts = () => editorExtensions(createSwitches(), {
     language: 'typescript', readonly: false, lineNumbers: true, tabSize: 2, wordWrap: false, showMinimap: false, onSave() {}, onUpdate() {},
   })
   const highlighted = () => [javascript({ typescript: true }), syntaxHighlighting(defaultHighlightStyle)]
   let view = null
   window.bare = {
     async open(url) {
       view?.destroy()
       const { content } = await (await fetch(url)).json()
       const state = EditorState.create({ doc: content, extensions: query.has('parts') ? parts() : query.has('highlighted') ? highlighted() : [] })
       view = new EditorView({ state, parent: document.getElementById('editor') })
     },
   }`,
)
await esbuild.build({
  entryPoints: [join(bareDir, 'entry.js')],
  bundle: true,
  format: 'esm',
  minify: true,
  outfile: join(bareDir, 'bare.js'),
  nodePaths: [join(webDir, 'node_modules')],
  logLevel: 'warning',
})
writeFileSync(
  join(bareDir, 'bare.html'),
  `<!doctype html><html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%}
   #editor{height:var(--h,700px);width:var(--w,660px)} .cm-editor{height:100%}</style></head>
   <body><div id="editor"></div><script type="module" src="/bare/bare.js"></script></body></html>`,
)

const server = await serveBuiltPage({ '/bare/': bareDir })
const origin = server.origin
const home = mkdtempSync(join(tmpdir(), 'quorvel-bench-editor-'))
const text = largeText()
mkdirSync(join(home, 'Quorvel', PROJECT, 'src'), { recursive: true })
writeFileSync(join(home, 'Quorvel', PROJECT, FILE), text)
const service = await startService(home, origin)
const browser = await launchChromium(['--disable-frame-rate-limit', '--disable-gpu-vsync'])

const FIRST_LINE = 'export const value0 '

// Puts into the page a wait until line 1 of the file is in the editor and a frame has been painted after it.
const addPaintedWait = (page) =>
  page.evaluate((firstLine) => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()))
    window.painted = async () => {
      while (!document.querySelector('.cm-content .cm-line')?.textContent.startsWith(firstLine)) await frame()
      await frame()
    }
  }, FIRST_LINE)

// Times each key press in the page from the key event to the frame that follows its handling.
const recordKeyTimes = (page) =>
  page.evaluate(() => {
    window.keyTimes = []
    window.addEventListener(
      'keydown',
      (event) => {
        const pressed = event.timeStamp
        requestAnimationFrame(() => window.keyTimes.push(performance.now() - pressed))
      },
      true,
    )
  })

// Resolves once the page has had nothing to do for a while: the work a page goes on with after typing
// (its grammar parsing on ahead, its minimap) is over before the next page is typed in, so that no page
// is measured against another's leftover work.
const settle = (page) =>
  page.evaluate(async () => {
    let idleSince = performance.now()
    while (performance.now() - idleSince < 500) {
      const deadline = await new Promise((r) => requestIdleCallback(r))
      if (deadline.timeRemaining() < 40) idleSince = performance.now()
    }
  })

// Types `count` keys of a line of code at the start of the file, with a Backspace now and then. The
// editor is left without the focus afterwards: every page of the run counts as focused, and a focused
// editor's blinking cursor, with frames not held to the display rate, draws frames without pause and
// takes the cores from the page being typed in.
const LINE = 'let total = count + 1; '
async function typeKeys(page, count, offset) {
  await page.locator('.cm-content').click({ position: { x: 5, y: 5 } })
  await page.keyboard.press('Control+Home')
  for (let i = offset; i < offset + count; i++) {
    const key = i % 8 === 7 ? 'Backspace' : LINE[i % LINE.length] === ' ' ? 'Space' : LINE[i % LINE.length]
    await page.keyboard.press(key)
    await page.waitForTimeout(5)
  }
  await page.waitForTimeout(50)
  await page.evaluate(() => document.activeElement?.blur())
  await settle(page)
}

// The built page with the environment selected, its pane's minimap switched as asked.
async function openPane(context, minimap) {
  const page = await context.newPage()
  await page.goto(origin + '/')
  await page.waitForFunction(() => document.querySelector('#q-app')?.__vue_app__?.config.globalProperties.$pinia?._s.has('global'))
  await page.locator('[data-module="code"]').waitFor()
  await page.evaluate(async (project) => {
    const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia
    await pinia._s.get('global').setRepository({ path: project, name: project, isGitRepo: true, environmentId: project })
    while (!pinia._s.get('code-module')?.isInitialized) await new Promise((r) => setTimeout(r, 50))
    const code = pinia._s.get('code-module')
    // The delayed auto-save stays armed by every key but does not write 5 MB during the run.
    code.setAutoSaveMode('afterDelay')
    code.setAutoSaveDelay(3_600_000)
  }, PROJECT)
  await page.locator('[data-view="code-main"]').waitFor()
  await addPaintedWait(page)
  const open = () =>
    page.evaluate(
      async ({ project, file }) => {
        const code = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia._s.get('code-module')
        for (const f of [...code.openFiles]) code.closeFile(f.path)
        await new Promise((r) => requestAnimationFrame(() => r()))
        const started = performance.now()
        await code.openFile(project, file)
        await window.painted()
        return performance.now() - started
      },
      { project: PROJECT, file: FILE },
    )
  await open()
  // The editor options last as long as the pane, over every file it opens.
  // Generous deadlines: on a loaded machine a step over a 5 MB document may take longer than the
  // default 30 s.
  if (minimap) {
    await page.getByRole('button', { name: 'Show Minimap' }).click({ timeout: 600_000 })
    await page.locator('.cm-minimap-gutter').waitFor({ timeout: 600_000 })
  }
  return { page, open }
}

async function openBare(context, size, variant = '') {
  const page = await context.newPage()
  await page.goto(origin + '/bare/bare.html' + (variant ? `?${variant}` : ''))
  await page.waitForFunction(() => window.bare)
  await page.evaluate(([w, h]) => {
    document.documentElement.style.setProperty('--w', `${w}px`)
    document.documentElement.style.setProperty('--h', `${h}px`)
  }, size)
  await addPaintedWait(page)
  const url = `http://localhost:${SERVICE_PORT}/files/${PROJECT}/read?path=${encodeURIComponent(FILE)}`
  const open = () =>
    page.evaluate(async (address) => {
      const started = performance.now()
      await window.bare.open(address)
      await window.painted()
      return performance.now() - started
    }, url)
  await open()
  return { page, open }
}

try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } })
  await context.route('**/*', loopbackOnly)

  // The pages side by side; every measurement goes round them in turn, so that a change in the
  // machine's load falls on all of them alike.
  const off = await openPane(context, false)
  const on = await openPane(context, true)
  const size = await off.page.locator('.cm-editor').evaluate((e) => [e.clientWidth, e.clientHeight])
  const bare = await openBare(context, size)
  const highlighted = await openBare(context, size, 'highlighted')
  const parts = await openBare(context, size, 'parts')
  const pages = { bare, highlighted, parts, off, on }

  const openTimes = { bare: [], highlighted: [], parts: [], off: [], on: [] }
  for (let i = 0; i < opens; i++) {
    for (const [name, p] of Object.entries(pages)) {
      openTimes[name].push(await p.open())
      await settle(p.page)
    }
  }

  for (const p of Object.values(pages)) await recordKeyTimes(p.page)
  const rounds = 10
  const perRound = Math.ceil(keystrokes / rounds)
  for (let round = 0; round < rounds; round++) {
    for (const p of Object.values(pages)) await typeKeys(p.page, perRound, round * perRound)
  }
  const keyTimes = {}
  for (const [name, p] of Object.entries(pages)) keyTimes[name] = median(await p.page.evaluate(() => window.keyTimes))

  const ms = (v) => `${v.toFixed(1)} ms`.padStart(10)
  // Each page against the bare one, and against CodeMirror with a grammar and a highlight style.
  const table = (times) => {
    const m = Object.fromEntries(Object.entries(times).map(([k, v]) => [k, Array.isArray(v) ? median(v) : v]))
    const ratios = (v) => `   ${(v / m.bare).toFixed(2)} x bare   ${(v / m.highlighted).toFixed(2)} x highlighted`
    console.log(`    bare CodeMirror page        ${ms(m.bare)}`)
    console.log(`    (grammar, highlight style)  ${ms(m.highlighted)}   ${(m.highlighted / m.bare).toFixed(2)} x bare`)
    console.log(`    (with the editor's parts)   ${ms(m.parts)}${ratios(m.parts)}`)
    console.log(`    pane, minimap off           ${ms(m.off)}${ratios(m.off)}`)
    console.log(`    pane, minimap on            ${ms(m.on)}${ratios(m.on)}`)
  }
  console.log(`editing pane with a ${(text.length / 1e6).toFixed(1)} MB file of ${LINES} lines, in Chromium (${size[0]}x${size[1]} px editor):`)
  console.log(`  open to first painted lines, median of ${opens}:`)
  table(openTimes)
  console.log(`  key press to next frame, median of ${perRound * rounds}:`)
  table(keyTimes)
} finally {
  await browser.close()
  server.close()
  await service.stop()
  rmSync(home, { recursive: true, force: true })
  rmSync(bareDir, { recursive: true, force: true })
}
