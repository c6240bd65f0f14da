// Time from navigation until the root layout shows its modules, on the built page in Chromium against the
// real service: with no plugins (the floor) and with ten plugins served on a loopback port, each load a
// cold one, both in one run. The two kinds of load take turns, so that both meet the machine as it is
// at the time: the plugins' rows are taken out of the service's table for a load without them and put
// back for a load with them. Prints medians and their ratio.
// Usage: node bench/page/plugin-startup.mjs [runs]   (after `cd web && npm run build`)
// The page reaches the service on its fixed port 4446, so the run takes a network namespace of its own
// when it can.
import { createRequire } from 'node:module'
import { spawn, spawnSync } from 'node:child_process'
import { createServer } from 'node:http'
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { connect } from 'node:net'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { fileURLToPath } from 'node:url'

const runs = Number(process.argv[2] ?? 9)
const PLUGINS = 10
const SERVICE_PORT = 4446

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
const fixture = fileURLToPath(new URL('../../tests/fixtures/plugins/hello', import.meta.url))
const serviceDir = fileURLToPath(new URL('../../backend/services/native-backend', import.meta.url))
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json', '.woff2': 'font/woff2', '.woff': 'font/woff' }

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

// Ten copies of the hello fixture, each under ids of its own: plugins/bench<i>.
const work = mkdtempSync(join(tmpdir(), 'quorvel-bench-plugins-'))
for (let i = 0; i < PLUGINS; i++) {
  const dir = join(work, `bench${i}`)
  cpSync(fixture, dir, { recursive: true })
  for (const file of ['quorvel-plugin.json', 'features.json', join('dist', 'index.js')]) {
    const path = join(dir, file)
    writeFileSync(path, readFileSync(path, 'utf8').replaceAll('hello', `bench${i}`).replaceAll('Hello', `Bench ${i}`))
  }
}

const fileIn = (folder, path) => {
  const file = resolve(folder, `.${normalize(path)}`)
  return file.startsWith(folder + sep) && existsSync(file) && statSync(file).isFile() ? file : null
}
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url ?? '/', 'http://localhost').pathname)
  if (path.startsWith('/plugins/')) {
    const file = fileIn(work, path.slice('/plugins'.length))
    if (!file) return response.writeHead(404).end()
    return response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'text/plain', 'Cache-Control': 'no-store' }).end(readFileSync(file))
  }
  const file = fileIn(dist, path) ?? join(dist, 'index.html')
  response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file))
})
await new Promise((done) => server.listen(0, '127.0.0.1', done))
const origin = `http://127.0.0.1:${server.address().port}`

if (await answers(SERVICE_PORT)) {
  console.error(`port ${SERVICE_PORT} is taken: the page must reach its own service there`)
  process.exit(1)
}
const home = mkdtempSync(join(tmpdir(), 'quorvel-bench-plugins-home-'))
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

// Marks the moment the layout leaves its loading screen ("layout-shown"), seen as the page changes.
const markShown = () => {
  const check = () => {
    const page = document.querySelector('.main-layout__page')
    if (page && !page.textContent.includes('Loading Quorvel...') && !performance.getEntriesByName('layout-shown').length) {
      performance.mark('layout-shown')
    }
  }
  new MutationObserver(check).observe(document, { childList: true, subtree: true, characterData: true })
}

async function openPage() {
  const context = await browser.newContext()
  await context.route('**/*', (route) => {
    const { hostname } = new URL(route.request().url())
    return hostname === '127.0.0.1' || hostname === 'localhost' ? route.continue() : route.abort()
  })
  await context.addInitScript(markShown)
  const page = await context.newPage()
  await page.goto(origin + '/')
  await page.waitForFunction(() => performance.getEntriesByName('layout-shown').length > 0, null, { timeout: 60_000 })
  return { context, page }
}

async function timeToLayout(expectedTabs) {
  const { context, page } = await openPage()
  const [ms, tabs] = await page.evaluate(() => [
    performance.getEntriesByName('layout-shown')[0].startTime,
    document.querySelectorAll('[data-module]').length,
  ])
  // The page's last writes (the plugins' statuses) land before the rows are changed for the next load.
  await page.waitForLoadState('networkidle')
  await context.close()
  if (tabs !== expectedTabs) throw new Error(`the layout showed ${tabs} tabs, not ${expectedTabs}`)
  return ms
}

// The ten plugins, added on the Plugins page as a user adds them.
async function addPlugins() {
  const { context, page } = await openPage()
  await page.locator('.settings-button').click()
  await page.locator('[data-panel="plugins"]').click()
  const section = page.locator('[data-test="add-plugin"]')
  for (let i = 0; i < PLUGINS; i++) {
    await section.locator('[data-test="plugin-address"]').fill(`${origin}/plugins/bench${i}`)
    await section.getByRole('button', { name: 'Add', exact: true }).click()
    await section.getByRole('button', { name: 'Confirm Add' }).click()
    await page.locator(`[data-module="bench${i}"]`).waitFor()
  }
  await context.close()
}

// The page's own database, as the page reaches it.
async function db(path, body) {
  const response = await fetch(`http://127.0.0.1:${SERVICE_PORT}/db/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-User-Id': 'default' },
    body: JSON.stringify(body),
  })
  if (!response.ok) throw new Error(`/db/${path}: ${response.status} ${await response.text()}`)
  return response.json()
}
const PLUGIN_ROWS = "SELECT * FROM plugins WHERE id LIKE 'local-bench%'"
async function takePluginsOut() {
  await db('execute', { sql: "DELETE FROM plugins WHERE id LIKE 'local-bench%'", params: [] })
}
async function putPluginsBack(rows) {
  await db('transaction', {
    statements: rows.map((row) => ({
      sql: `INSERT INTO plugins (${Object.keys(row).join(', ')}) VALUES (${Object.keys(row).map(() => '?').join(', ')})`,
      params: Object.values(row),
    })),
  })
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
try {
  for (let i = 0; !(await answers(SERVICE_PORT)); i++) {
    if (i > 300) throw new Error('the service did not start')
    await new Promise((r) => setTimeout(r, 100))
  }
  const BUILT_IN_TABS = 2
  await timeToLayout(BUILT_IN_TABS)
  await addPlugins()
  const { rows } = await db('query', { sql: PLUGIN_ROWS, params: [] })
  if (rows.length !== PLUGINS) throw new Error(`${rows.length} plugin rows, not ${PLUGINS}`)
  await timeToLayout(BUILT_IN_TABS + PLUGINS)
  const floor = []
  const loaded = []
  for (let i = 0; i < runs; i++) {
    await takePluginsOut()
    floor.push(await timeToLayout(BUILT_IN_TABS))
    await putPluginsBack(rows)
    loaded.push(await timeToLayout(BUILT_IN_TABS + PLUGINS))
  }

  console.log(`navigation to the shown layout, median of ${runs} cold loads of each kind, taking turns, in Chromium against the service:`)
  console.log(`  no plugins (the floor)        ${median(floor).toFixed(1)} ms`)
  console.log(`  ${PLUGINS} loopback plugins           ${median(loaded).toFixed(1)} ms`)
  console.log(`  ratio                         ${(median(loaded) / median(floor)).toFixed(2)} x the floor`)
} finally {
  await browser.close()
  server.close()
  service.kill('SIGTERM')
  await new Promise((done) => (service.exitCode === null ? service.once('exit', done) : done()))
  rmSync(home, { recursive: true, force: true })
  rmSync(work, { recursive: true, force: true })
}
