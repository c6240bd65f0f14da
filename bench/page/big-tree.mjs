// What the code-tree benchmarks share: a network namespace of their own (the page reaches its service on
// the fixed port 4446), a working copy of 100,010 entries, the built page and the real service, and
// Chromium with the page open on it.
import { createRequire } from 'node:module'
import { spawn, spawnSync } from 'node:child_process'
import { createServer } from 'node:http'
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, statSync } from 'node:fs'
import { connect } from 'node:net'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { fileURLToPath } from 'node:url'

const SERVICE_PORT = 4446
export const PROJECT = 'bench-tree'

/** Runs the calling script again in a network namespace of its own when it can; returns only inside it. */
export function isolate(script, args) {
  if (process.env.QUORVEL_BENCH_ISOLATED) return
  const probe = spawnSync('unshare', ['--net', '--', 'ip', 'link', 'set', 'lo', 'up'], { stdio: 'ignore' })
  if (probe.status !== 0) return
  const command = `ip link set lo up && exec "${process.execPath}" "${fileURLToPath(script)}" ${args.join(' ')}`
  const result = spawnSync('unshare', ['--net', '--', 'sh', '-c', command], {
    stdio: 'inherit',
    env: { ...process.env, QUORVEL_BENCH_ISOLATED: '1' },
  })
  process.exit(result.status ?? 1)
}

const require = createRequire(fileURLToPath(new URL('../../web/package.json', import.meta.url)))
const { chromium } = require('playwright-core')
const dist = fileURLToPath(new URL('../../dist/spa', import.meta.url))
const serviceDir = fileURLToPath(new URL('../../backend/services/native-backend', import.meta.url))
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' }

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

/** The page open in Chromium on the built page, with the service running on the big working copy. */
export async function openOnBigTree() {
  if (!existsSync(join(dist, 'index.html'))) throw new Error('dist/spa is missing: run "cd web && npm run build" first')
  if (await answers(SERVICE_PORT)) throw new Error(`port ${SERVICE_PORT} is taken: the page must reach its own service there`)
  const server = createServer((request, response) => {
    const path = new URL(request.url ?? '/', 'http://localhost').pathname
    let file = resolve(dist, `.${normalize(path)}`)
    if (!file.startsWith(dist + sep) || !existsSync(file) || !statSync(file).isFile()) file = join(dist, 'index.html')
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file))
  })
  await new Promise((done) => server.listen(0, '127.0.0.1', done))
  const origin = `http://127.0.0.1:${server.address().port}`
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
  const close = async () => {
    await browser.close()
    server.close()
    service.kill('SIGTERM')
    await new Promise((done) => (service.exitCode === null ? service.once('exit', done) : done()))
    rmSync(home, { recursive: true, force: true })
  }
  try {
    for (let i = 0; !(await answers(SERVICE_PORT)); i++) {
      if (i > 300) throw new Error('the service did not start')
      await new Promise((r) => setTimeout(r, 100))
    }
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } })
    await page.route('**/*', (route) => {
      const { hostname } = new URL(route.request().url())
      return hostname === '127.0.0.1' || hostname === 'localhost' ? route.continue() : route.abort()
    })
    await page.goto(origin + '/')
    await page.waitForFunction(() => document.querySelector('#q-app')?.__vue_app__?.config.globalProperties.$pinia?._s.has('code-module'))
    return { page, folder, entries, close }
  } catch (error) {
    await close()
    throw error
  }
}
