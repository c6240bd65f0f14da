// Importing a 5,000-file, 50 MB folder through the import dialog in Chromium, against this script
// posting the same batches of 50 files to /files/<id>/bulk itself (the floor), side by side in one run.
// Prints both times and their ratio. Usage: node bench/page/import.mjs   (after `cd web && npm run build`)
// The page talks to the service on its fixed port 4446, so the run takes a network namespace of its own
// when it can.
import { spawn, spawnSync } from 'node:child_process'
import { createRequire } from 'node:module'
import { createServer } from 'node:http'
import { randomBytes } from 'node:crypto'
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { connect } from 'node:net'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { fileURLToPath } from 'node:url'

const FILES = 5000
const FILE_BYTES = Math.floor((50 * 1024 * 1024) / FILES) // 50 MB in all
const BATCH = 50
const PORT = 4446

if (!process.env.QUORVEL_BENCH_ISOLATED) {
  const script = `ip link set lo up && exec "${process.execPath}" "${fileURLToPath(import.meta.url)}"`
  const isolated = spawnSync('unshare', ['--net', '--', 'sh', '-c', script], {
    stdio: 'inherit',
    env: { ...process.env, QUORVEL_BENCH_ISOLATED: '1' },
  })
  if (isolated.status !== null && !isolated.error) process.exit(isolated.status)
  // No namespace here: run in the shared one.
}

const require = createRequire(fileURLToPath(new URL('../../web/package.json', import.meta.url)))
const { chromium } = require('playwright-core')
const dist = fileURLToPath(new URL('../../dist/spa', import.meta.url))
const serviceDir = fileURLToPath(new URL('../../backend/services/native-backend', import.meta.url))
const fixture = join(serviceDir, 'fixtures', 'test-codehost.json')
if (!existsSync(join(dist, 'index.html'))) {
  console.error('dist/spa is missing: run "cd web && npm run build" first')
  process.exit(1)
}

const portTaken = () =>
  new Promise((answer) => {
    const socket = connect({ port: PORT, host: '127.0.0.1' })
    socket.once('connect', () => (socket.destroy(), answer(true)))
    socket.once('error', () => answer(false))
  })
if (await portTaken()) {
  console.error(`port ${PORT} is taken: stop whatever listens there first`)
  process.exit(1)
}

// The folder: 100 directories of 50 files with random bytes.
const scratch = mkdtempSync(join(tmpdir(), 'quorvel-bench-import-'))
const folder = join(scratch, 'big')
const files = []
for (let i = 0; i < FILES; i++) {
  const rel = `d${String(Math.floor(i / BATCH)).padStart(3, '0')}/f${i}.bin`
  mkdirSync(join(folder, rel, '..'), { recursive: true })
  writeFileSync(join(folder, rel), randomBytes(FILE_BYTES))
  files.push(rel)
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' }
const server = createServer((request, response) => {
  const path = new URL(request.url ?? '/', 'http://localhost').pathname
  let file = resolve(dist, `.${normalize(path)}`)
  if (!file.startsWith(dist + sep) || !existsSync(file) || !statSync(file).isFile()) file = join(dist, 'index.html')
  response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file))
})
await new Promise((done) => server.listen(0, '127.0.0.1', done))
const origin = `http://127.0.0.1:${server.address().port}`

const home = join(scratch, 'home')
mkdirSync(home)
const service = spawn(process.execPath, ['src/index.js'], {
  cwd: serviceDir,
  env: { PATH: process.env.PATH, HOME: home, PORT: String(PORT), QUORVEL_ALLOWED_ORIGINS: origin, QUORVEL_CODEHOST_FIXTURE: fixture },
  stdio: ['ignore', 'pipe', 'inherit'],
})
await new Promise((done, fail) => {
  let text = ''
  service.stdout.on('data', (chunk) => {
    text += chunk
    if (text.includes(`listening on 127.0.0.1:${PORT}`)) done()
  })
  service.once('exit', () => fail(new Error('the service exited during start')))
})

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // Loopback only, kept by the resolver rather than by request interception: an intercepted request
    // hands its body to this script over the DevTools connection, which would make every batch the
    // dialog posts cost several times what it costs the floor (which nothing intercepts).
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1'],
})

async function throughDialog() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } })
  const page = await context.newPage()
  await page.goto(origin + '/')
  // An owner first: the repository menu, where the import starts, needs one.
  await page.locator('[data-test="owner-selector"]').click()
  await page.locator('[data-test="add-account"]').click()
  await page.locator('[data-test="sign-in-dialog"]').waitFor()
  await page.locator('[data-test="sign-in-dialog"]').waitFor({ state: 'detached', timeout: 30_000 })
  await page.locator('[data-test="repository-selector"]').click()
  await page.locator('[data-test="import-local"]').click()
  const dialog = page.locator('[data-test="import-dialog"]')
  await dialog.locator('[data-test="folder-input"]').setInputFiles(folder)
  await dialog.locator('[data-test="import-scan"]').waitFor({ timeout: 300_000 })
  await page.evaluate(() => {
    const marks = (window.__importMarks = {})
    new MutationObserver(() => {
      if (document.querySelector('[data-test="import-progress"]')?.textContent?.includes('Done!')) marks.done ??= performance.now()
    }).observe(document.body, { subtree: true, childList: true, characterData: true })
    document.querySelector('[data-test="import-dialog"] .q-card__actions .bg-primary')?.addEventListener('click', () => (marks.start = performance.now()), { capture: true })
  })
  await dialog.getByRole('button', { name: 'Import' }).click()
  await page.waitForFunction(() => window.__importMarks.done !== undefined, null, { timeout: 600_000 })
  const { start, done } = await page.evaluate(() => window.__importMarks)
  await context.close()
  return done - start
}

async function post(path, body) {
  const response = await fetch(`http://127.0.0.1:${PORT}${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Origin: origin },
    body: JSON.stringify(body),
  })
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`)
  return response.json()
}

async function floor() {
  const start = performance.now()
  const { containerId } = await post('/containers', { name: 'big', type: 'local-import' })
  for (let i = 0; i < files.length; i += BATCH) {
    const batch = files.slice(i, i + BATCH).map((path) => ({
      path,
      content: readFileSync(join(folder, path)).toString('base64'),
      encoding: 'base64',
    }))
    await post(`/files/${containerId}/bulk`, { files: batch })
  }
  return performance.now() - start
}

try {
  const direct = await floor()
  const dialog = await throughDialog()
  console.log(`import of ${FILES} files, ${(FILES * FILE_BYTES / 1024 / 1024).toFixed(0)} MB, in batches of ${BATCH}:`)
  console.log(`  script posting the batches  ${direct.toFixed(0)} ms`)
  console.log(`  import dialog in Chromium   ${dialog.toFixed(0)} ms`)
  console.log(`  ratio                       ${(dialog / direct).toFixed(2)} x the floor`)
} finally {
  await browser.close()
  server.close()
  service.kill('SIGTERM')
  rmSync(scratch, { recursive: true, force: true })
}
