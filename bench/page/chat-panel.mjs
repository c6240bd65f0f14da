// Chat-history panel benchmark: node bench/page/chat-panel.mjs [runs] (run by `make bench`).
// In Chromium, against the real service: a 10,000-message conversation opened from a search of the
// conversation list in ChatHistoryPanel, against the same texts fetched from the same service and
// drawn as plain blocks in a bare page (the floor). Two moments of each: every message drawn, and the
// first match scrolled into view (the panel scrolls to the newest message first, then smoothly to the
// match). The panel draws only the messages in view, so for it "drawn" is all of them held and those in
// view drawn. Prints the medians and their ratios.
// The bench page is built with the Vite of web/node_modules into a temporary folder.
import { createServer } from 'node:http'
import { createRequire } from 'node:module'
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'
import { startService } from '../../backend/services/native-backend/tests/helpers/server.js'
import { buildConversation } from '../../backend/services/native-backend/tests/fixtures/chat-history/index.mjs'

const web = fileURLToPath(new URL('../../web/', import.meta.url))
const require = createRequire(join(web, 'package.json'))
const { chromium } = require('playwright-core')
const { build, loadConfigFromFile } = await import(pathToFileURL(join(web, 'node_modules', 'vite', 'dist', 'node', 'index.js')).href)
const RUNS = Number(process.argv[2] ?? 5)
const MESSAGES = 10000
// "Message 5000" is the text of one message only, half-way through the conversation.
const SEARCH = 'Message 5000'
const MATCH_ID = 'msg-5000'

const folder = mkdtempSync(join(tmpdir(), 'chat-panel-bench-'))
const dist = join(folder, 'dist')

// The page's files, served as they are built.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf' }
const server = createServer((request, response) => {
  const path = new URL(request.url ?? '/', 'http://localhost').pathname
  let file = resolve(dist, `.${normalize(path)}`)
  if (!file.startsWith(dist + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) file = join(dist, 'index.html')
  response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file))
})
await new Promise((done) => server.listen(0, '127.0.0.1', done))
const origin = `http://127.0.0.1:${server.address().port}`

const chatDir = join(folder, 'transcripts')
mkdirSync(join(chatDir, 'bench'), { recursive: true })
writeFileSync(join(chatDir, 'bench', 'long.jsonl'), buildConversation({ count: MESSAGES, summary: 'Ten thousand messages' }))
const svc = await startService({ env: { QUORVEL_CHAT_HISTORY_DIR: chatDir, QUORVEL_ALLOWED_ORIGINS: origin } })
await svc.request('POST', '/chat-history/bench/sync')

const page = (name) => JSON.stringify(join(web, name))
writeFileSync(
  join(folder, 'index.html'),
  '<!DOCTYPE html><html><head><meta charset="utf-8"><title>chat panel</title></head>' +
    '<body><div id="host" style="width:320px;height:800px;display:flex;flex-direction:column"></div>' +
    '<script type="module" src="./main.ts"></script></body></html>',
)
// Either variant, chosen by the address: ?variant=panel or ?variant=bare. Each exposes `start()`,
// which opens the conversation and resolves with the two times.
writeFileSync(
  join(folder, 'main.ts'),
  `
import ${page('app/styles/index.ts')}
import { Quasar } from 'quasar'
import { createPinia } from 'pinia'
import { createApp, h } from 'vue'
import { quasarOptions } from ${page('app/start/quasar-options.ts')}
import { useGlobalStore } from ${page('app/stores/global.ts')}
import { useCodeModuleStore } from ${page('modules/code/codeStore.ts')}
import ChatHistoryPanel from ${page('chat/ChatHistoryPanel.vue')}

const host = document.getElementById('host')!
const w = window as unknown as Record<string, unknown>
const frame = () => new Promise((done) => requestAnimationFrame(() => done(undefined)))
const inView = (row: Element | null, box: Element | null) => {
  if (!row || !box) return false
  const r = row.getBoundingClientRect()
  const b = box.getBoundingClientRect()
  return r.top >= b.top && r.bottom <= b.bottom
}
// Polls once a frame until both moments were seen; times from the start.
async function timesUntil(start: number, drawn: () => boolean, shown: () => boolean) {
  let drawnAt = 0
  for (;;) {
    await frame()
    if (!drawnAt && drawn()) drawnAt = performance.now() - start
    if (drawnAt && shown()) return { drawn: drawnAt, shown: performance.now() - start }
  }
}

if (new URLSearchParams(location.search).get('variant') === 'bare') {
  host.innerHTML = '<div id="box" style="flex:1;overflow-y:auto;position:relative"></div>'
  const box = document.getElementById('box')!
  w.start = () => {
    const start = performance.now()
    void (async () => {
      const page = await (await fetch(${JSON.stringify(svc.url)} + '/chat-history/bench/conversation/long?limit=10000&offset=0')).json()
      for (const m of page.messages) {
        const block = document.createElement('div')
        block.dataset.messageId = m.id
        block.style.cssText = 'margin:4px 8px;padding:8px 12px;white-space:pre-wrap'
        block.textContent = (m.type === 'user' ? 'You' : 'Claude') + '\\n' + m.content
        box.append(block)
      }
      box.scrollTop = box.scrollHeight
      const first = page.messages.find((m: { content: string }) => m.content.toLowerCase().includes(${JSON.stringify(SEARCH.toLowerCase())}))
      const row = box.querySelector('[data-message-id="' + first.id + '"]') as HTMLElement
      box.scrollTop = row.offsetTop - (box.clientHeight - row.offsetHeight) / 2
    })()
    return timesUntil(start, () => box.childElementCount === ${MESSAGES}, () => inView(box.querySelector('[data-message-id="${MATCH_ID}"]'), box))
  }
  w.ready = true
} else {
  const app = createApp({ render: () => h(ChatHistoryPanel) })
  app.use(Quasar, quasarOptions).use(createPinia())
  app.mount(host)
  useGlobalStore().currentRepository = { path: 'bench', name: 'bench', environmentId: 'bench' }
  const store = useCodeModuleStore()
  store.currentProjectId = 'bench'
  void store.loadChatConversations().then(() => (w.ready = true))
  w.start = () => {
    const item = document.querySelector('[data-conversation="long"]') as HTMLElement
    const start = performance.now()
    item.click()
    const box = () => document.querySelector('[data-chat="messages"]')
    return timesUntil(
      start,
      // The panel draws only the messages in view: drawn once it holds all of them and shows some.
      () => document.querySelector('[data-chat="message-count"]')?.textContent?.trim() === '${MESSAGES} messages' &&
        !!box()?.querySelector('[data-message-id]'),
      () => document.querySelector('[data-chat="match-position"]')?.textContent?.trim() === '1/1' &&
        inView(document.querySelector('[data-message-id="${MATCH_ID}"]'), box()),
    )
  }
}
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
  resolve: {
    alias: [
      { find: /^@zelvo\/api\//, replacement: fileURLToPath(new URL('../../framework/page/', import.meta.url)) },
      { find: /^@\//, replacement: web },
    ],
  },
  // The page's own build settings, with the service of this run as its base.
  define: { ...pageConfig.define, __CLOUD_SERVICE_URL__: JSON.stringify(svc.url) },
  build: { outDir: dist, emptyOutDir: true, target: 'es2022', chunkSizeWarningLimit: 8192, assetsInlineLimit: 0 },
})

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
})

async function openOnce(variant) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } })
  await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()))
  const tab = await context.newPage()
  await tab.goto(`${origin}/?variant=${variant}`)
  await tab.waitForFunction(() => window.ready === true)
  if (variant === 'panel') {
    // The search is typed and answered before the clock starts.
    await tab.locator('input[data-chat="search"]').fill(SEARCH)
    await tab.waitForFunction(
      () => document.querySelectorAll('[data-conversation]').length === 1 && !document.querySelector('[data-chat="loading"]'),
    )
  }
  const times = await tab.evaluate(() => window.start())
  await context.close()
  return times
}

const times = { bare: [], panel: [] }
try {
  // One of each first, not counted: the browser warms up.
  await openOnce('bare')
  await openOnce('panel')
  for (let run = 0; run < RUNS; run++) {
    times.bare.push(await openOnce('bare'))
    times.panel.push(await openOnce('panel'))
  }
} finally {
  await browser.close()
  server.close()
  await svc.close()
  rmSync(folder, { recursive: true, force: true })
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const of = (variant, moment) => median(times[variant].map((t) => t[moment]))
console.log(`chat panel: a ${MESSAGES}-message conversation opened from a search, in Chromium (median of ${RUNS})`)
for (const [moment, label] of [['drawn', 'every message drawn'], ['shown', 'first match in view']]) {
  const [bare, panel] = [of('bare', moment), of('panel', moment)]
  console.log(`  ${label.padEnd(20)} plain blocks (floor) ${bare.toFixed(0).padStart(6)} ms   ChatHistoryPanel ${panel.toFixed(0).padStart(6)} ms   panel / floor ${(panel / bare).toFixed(2)}`)
}
