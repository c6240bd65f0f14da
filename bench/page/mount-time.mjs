// Time from navigation to the page's mount in Chromium, against a blank page and against a page that
// mounts the same component kit with an empty layout (so the second ratio is what the layout itself
// costs), all served the same way, side by side in one run. Prints medians and their ratios.
// Usage: node bench/page/mount-time.mjs [runs]   (after `cd web && npm run build`)
import { createRequire } from 'node:module'
import { createServer } from 'node:http'
import { existsSync, readFileSync, rmSync, statSync } from 'node:fs'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { fileURLToPath } from 'node:url'
import { buildKitPage } from './kit-page/build.mjs'

const require = createRequire(fileURLToPath(new URL('../../web/package.json', import.meta.url)))
const { chromium } = require('playwright-core')

const dist = fileURLToPath(new URL('../../dist/spa', import.meta.url))
const runs = Number(process.argv[2] ?? 9)
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' }
const blank = '<!DOCTYPE html><html><head><title>blank</title></head><body><div id="q-app"></div>' +
  '<script type="module">performance.mark("app-mounted")</script></body></html>'

if (!existsSync(join(dist, 'index.html'))) {
  console.error('dist/spa is missing: run "cd web && npm run build" first')
  process.exit(1)
}

const kit = await buildKitPage('/__kit/')

// A file of the folder, or its start page.
function fileIn(folder, path) {
  const file = resolve(folder, `.${normalize(path)}`)
  return file.startsWith(folder + sep) && existsSync(file) && statSync(file).isFile() ? file : join(folder, 'index.html')
}

const server = createServer((request, response) => {
  const path = new URL(request.url ?? '/', 'http://localhost').pathname
  if (path === '/__blank') return response.writeHead(200, { 'Content-Type': 'text/html' }).end(blank)
  const file = path.startsWith('/__kit/') ? fileIn(kit.dir, path.slice('/__kit'.length)) : fileIn(dist, path)
  response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file))
})
await new Promise((done) => server.listen(0, '127.0.0.1', done))
const origin = `http://127.0.0.1:${server.address().port}`

// launch() gives the browser a fresh temporary profile; every load gets a fresh context.
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
})

async function timeToMount(path) {
  const context = await browser.newContext()
  await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()))
  const page = await context.newPage()
  await page.goto(origin + path)
  await page.waitForFunction(() => performance.getEntriesByName('app-mounted').length > 0)
  const ms = await page.evaluate(() => performance.getEntriesByName('app-mounted')[0].startTime)
  await context.close()
  return ms
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const page = []
const base = []
const kitPage = []
for (let i = 0; i < runs; i++) {
  base.push(await timeToMount('/__blank'))
  kitPage.push(await timeToMount('/__kit/'))
  page.push(await timeToMount('/'))
}
await browser.close()
server.close()
rmSync(kit.work, { recursive: true, force: true })

console.log(`navigation to mount, median of ${runs} cold loads in Chromium:`)
console.log(`  blank page                      ${median(base).toFixed(1)} ms`)
console.log(`  component kit, empty layout     ${median(kitPage).toFixed(1)} ms`)
console.log(`  Quorvel page                    ${median(page).toFixed(1)} ms`)
console.log(`  ratio                           ${(median(page) / median(base)).toFixed(2)} x the blank page`)
console.log(`  ratio                           ${(median(page) / median(kitPage)).toFixed(2)} x the kit with an empty layout`)
