// The code store's tree of a working copy with 100,000 entries, in Chromium on the built page against
// the real service: the median time of refreshTree from the call until the tree is set (request, parse,
// building the tree, assignment), against `find` over the same folder, side by side in one run.
// Usage: node bench/page/code-tree.mjs [runs]   (after `cd web && npm run build`)
// The page reaches the service on its fixed port 4446, so the run takes a network namespace of its own
// when it can.
import { createRequire } from 'node:module'
import { execFile, spawn, spawnSync } from 'node:child_process'
import { createServer } from 'node:http'
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, statSync } from 'node:fs'
import { connect } from 'node:net'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { fileURLToPath } from 'node:url'

const runs = Number(process.argv[2] ?? 7)
const ENTRIES = 100_000
const SERVICE_PORT = 4446
const PROJECT = 'bench-tree'

if (!process.env.QUORVEL_BENCH_ISOLATED) {
  const probe = spawnSync('unshare', ['--net', '--', 'ip', 'link', 'set', 'lo', 'up'], { stdio: 'ignore' })
  if (probe.status === 0) {
    const script = `ip link set lo up && exec "${process.execPath}" "${fileURLToPath(import.meta.url)}" ${runs}`
    const result = spawnSync('unshare', ['--net', '--', 'sh', '-c', script], {
      stdio: 'inherit',
      env: { ...process.env, QUORVEL_BENCH_ISOLATED: '1' },
    })
    process.exit(result.status ?? 1)
  }
}

const require = createRequire(fileURLToPath(new URL('../../web/package.json', import.meta.url)))
const { chromium } = require('playwright-core')
const dist = fileURLToPath(new URL('../../dist/spa', import.meta.url))
const serviceDir = fileURLToPath(new URL('../../backend/services/native-backend', import.meta.url))
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' }

if (!existsSync(join(dist, 'index.html'))) {
  console.error('dist/spa is missing: run "cd web && npm run build" first')
  process.exit(1)
}

const answers = (port) =>
  new Promise((done) => {
    const socket = connect(port, '127.0.0.1')
    socket.once('connect', () => done(!!socket.destroy()))
    socket.once('error', () => done(false))
  })

// 10 folders of 100 folders of 99 empty files, and the folders themselves: 100,010 entries.
function makeWorkingCopy(root) {
  let entries = 0
  for (let top = 0; top < 10; top++) {
    for (let sub = 0; sub < 100; sub++) {
      const dir = join(root, `dir${top}`, `Sub${sub}`)
      mkdirSync(dir, { recursive: true })
      for (let f = 0; f < 99; f++) closeSync(openSync(join(dir, `file${f}.txt`), 'w'))
      entries += 100
    }
    entries += 1
  }
  return entries
}

const find = (dir) =>
  new Promise((done, fail) => {
    const started = performance.now()
    execFile('find', [dir], { maxBuffer: 256 * 1024 * 1024 }, (err) => (err ? fail(err) : done(performance.now() - started)))
  })

const server = createServer((request, response) => {
  const path = new URL(request.url ?? '/', 'http://localhost').pathname
  let file = resolve(dist, `.${normalize(path)}`)
  if (!file.startsWith(dist + sep) || !existsSync(file) || !statSync(file).isFile()) file = join(dist, 'index.html')
  response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file))
})
await new Promise((done) => server.listen(0, '127.0.0.1', done))
const origin = `http://127.0.0.1:${server.address().port}`

if (await answers(SERVICE_PORT)) {
  console.error(`port ${SERVICE_PORT} is taken: the page must reach its own service there`)
  process.exit(1)
}
const home = mkdtempSync(join(tmpdir(), 'quorvel-bench-tree-'))
const folder = join(home, 'Quorvel', PROJECT)
const entries = makeWorkingCopy(folder)
const service = spawn(process.execPath, ['src/index.js'], {
  cwd: serviceDir,
  env: { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: home, PORT: String(SERVICE_PORT), QUORVEL_ALLOWED_ORIGINS: origin },
  stdio: 'ignore',
})
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
})

try {
  for (let i = 0; !(await answers(SERVICE_PORT)); i++) {
    if (i > 300) throw new Error('the service did not start')
    await new Promise((r) => setTimeout(r, 100))
  }
  const page = await browser.newPage()
  await page.route('**/*', (route) => {
    const { hostname } = new URL(route.request().url())
    return hostname === '127.0.0.1' || hostname === 'localhost' ? route.continue() : route.abort()
  })
  await page.goto(origin + '/')
  await page.waitForFunction(() => document.querySelector('#q-app')?.__vue_app__?.config.globalProperties.$pinia?._s.has('code-module'))

  // One refresh, timed in the page from the call until the store holds the new tree.
  const refresh = () =>
    page.evaluate(async (project) => {
      const root = document.querySelector('#q-app')
      const store = root.__vue_app__.config.globalProperties.$pinia._s.get('code-module')
      // A plain watch of the one field, run as it is set (a store subscription would walk the whole tree).
      let setAt = 0
      const stop = root._vnode.component.proxy.$watch(() => store.fileTree, () => (setAt ||= performance.now()), { flush: 'sync' })
      const started = performance.now()
      await store.refreshTree(project)
      stop()
      if (!setAt) throw new Error(store.error ?? 'the tree was not set')
      return { ms: setAt - started, top: store.fileTree.children.length }
    }, PROJECT)

  const first = await refresh()
  if (first.top !== 10) throw new Error(`the tree shows ${first.top} top folders`)
  await find(folder)
  const tree = []
  const walk = []
  for (let i = 0; i < runs; i++) {
    tree.push((await refresh()).ms)
    walk.push(await find(folder))
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
  console.log(`code store tree of ${entries} entries, median of ${runs} runs in Chromium:`)
  console.log(`  find over the folder          ${median(walk).toFixed(1)} ms`)
  console.log(`  refreshTree until it is set   ${median(tree).toFixed(1)} ms`)
  console.log(`  ratio                         ${(median(tree) / median(walk)).toFixed(2)} x find`)
} finally {
  await browser.close()
  server.close()
  service.kill('SIGTERM')
  await new Promise((done) => (service.exitCode === null ? service.once('exit', done) : done()))
  rmSync(home, { recursive: true, force: true })
}
