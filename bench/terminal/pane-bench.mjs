// Terminal pane throughput in Chromium, run by make bench: node bench/terminal/pane-bench.mjs
// Prints, side by side in one run, the time until `cat` of a 50 MB file through the service
// (/ws/terminal, tmux, the page's connection) has been drawn by a real TerminalInstance of the
// built page, against the same bytes written into a bare terminal widget on a blank page (the floor),
// as a ratio of medians. Needs dist/spa (cd web && npm run build).
// The page talks to the service on its fixed port 4446: the run takes a network namespace of its
// own when it can, so that it never meets another service on this machine.
import { spawn, spawnSync } from 'node:child_process'
import fs from 'node:fs'
import http from 'node:http'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import { createRequire } from 'node:module'
import { fileURLToPath } from 'node:url'

const here = path.dirname(fileURLToPath(import.meta.url))
const root = path.resolve(here, '../..')

if (!process.env.QUORVEL_BENCH_ISOLATED && spawnSync('unshare', ['--net', '--', 'true'], { stdio: 'ignore' }).status === 0) {
  const script = `ip link set lo up && exec "${process.execPath}" "${fileURLToPath(import.meta.url)}"`
  const run = spawnSync('unshare', ['--net', '--', 'sh', '-c', script], { stdio: 'inherit', env: { ...process.env, QUORVEL_BENCH_ISOLATED: '1' } })
  process.exit(run.status ?? 1)
}

const require = createRequire(path.join(root, 'web', 'package.json'))
const { chromium } = require('playwright-core')
const dist = path.join(root, 'dist', 'spa')
const xtermDir = path.join(root, 'web', 'node_modules', '@xterm', 'xterm')
const serviceDir = path.join(root, 'backend', 'services', 'native-backend')
const FILE_MB = Number(process.env.BENCH_TERMINAL_MB || 50)
const RUNS = Number(process.env.BENCH_TERMINAL_RUNS || 3)
const SERVICE_PORT = 4446
const ENV = 'bench'
const MARKER = 'QVEND2'

if (!fs.existsSync(path.join(dist, 'index.html'))) {
  console.error('dist/spa is missing: run "cd web && npm run build" first')
  process.exit(1)
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]

function writeBigFile(file) {
  const line = 'The quick brown fox jumps over the lazy dog, 0123456789 -- terminal throughput\n'
  const block = line.repeat(Math.ceil((1024 * 1024) / line.length))
  const fd = fs.openSync(file, 'w')
  for (let i = 0; i < FILE_MB; i++) fs.writeSync(fd, block)
  fs.closeSync(fd)
}

// The same widget options as a pane made from the default terminal settings.
const bareBlank = (width, height) => `<!DOCTYPE html><html><head>
<link rel="stylesheet" href="/__xterm/css/xterm.css"><script src="/__xterm/lib/xterm.js"></script></head>
<body style="margin:0;background:#1e1e1e"><div id="t" style="position:absolute;left:0;top:0;width:${width}px;height:${height}px"></div>
<script>
  window.term = new Terminal({ fontSize: 14, fontFamily: 'Menlo, Monaco, "Courier New", monospace', lineHeight: 1.2,
    cursorBlink: true, scrollback: 5000, allowProposedApi: true });
  term.open(document.getElementById('t'));
</script></body></html>`

function staticServer(bigFile, size) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf' }
  const fileIn = (folder, p) => {
    const file = path.resolve(folder, `.${path.normalize(p)}`)
    return file.startsWith(folder + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile() ? file : null
  }
  const server = http.createServer((req, res) => {
    const p = decodeURIComponent(new URL(req.url, 'http://x').pathname)
    if (p === '/__bench/blank') return res.writeHead(200, { 'Content-Type': 'text/html' }).end(bareBlank(size.width, size.height))
    if (p === '/__bench/big.txt') return fs.createReadStream(bigFile).pipe(res.writeHead(200, { 'Content-Type': 'text/plain' }))
    const file = p.startsWith('/__xterm/') ? fileIn(xtermDir, p.slice('/__xterm'.length)) : (fileIn(dist, p) ?? path.join(dist, 'index.html'))
    if (!file) return res.writeHead(404).end()
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' })
    fs.createReadStream(file).pipe(res)
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

function waitForPort(port, child) {
  return new Promise((resolve, reject) => {
    const deadline = Date.now() + 20000
    const attempt = () => {
      if (child.exitCode !== null) return reject(new Error('the service exited during start'))
      const socket = net.connect({ port, host: '127.0.0.1' })
      socket.once('connect', () => (socket.destroy(), resolve()))
      socket.once('error', () => (Date.now() > deadline ? reject(new Error('the service did not start')) : setTimeout(attempt, 100)))
    }
    attempt()
  })
}

async function main() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-pane-bench-'))
  const tmuxDir = path.join(home, '.tmux')
  fs.mkdirSync(tmuxDir)
  const project = path.join(home, 'Quorvel', ENV)
  fs.mkdirSync(project, { recursive: true })
  const bigFile = path.join(project, 'big.txt')
  writeBigFile(bigFile)
  const size = { width: 0, height: 0 }
  const server = await staticServer(bigFile, size)
  const origin = `http://127.0.0.1:${server.address().port}`
  const env = { PATH: process.env.PATH, HOME: home, TMUX_TMPDIR: tmuxDir, HISTFILE: '', PORT: String(SERVICE_PORT), QUORVEL_ALLOWED_ORIGINS: origin }
  const service = spawn(process.execPath, ['src/index.js'], { cwd: serviceDir, env, stdio: 'ignore' })
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  })
  try {
    await waitForPort(SERVICE_PORT, service)
    // The page as the shell's: its terminals use the local protocol of /ws/terminal.
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } })
    await context.addInitScript('window.__ZELVO__ = {}')
    const page = await context.newPage()
    await page.goto(`${origin}/`)
    await page.waitForSelector('[data-overlay="terminal"]')
    await page.evaluate(async (repo) => {
      const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia
      const global = pinia._s.get('global')
      await global.init()
      await global.setRepository(repo)
    }, { path: ENV, name: ENV, isGitRepo: true, environmentId: ENV })
    await page.click('[data-overlay="terminal"]')
    await page.click('[data-action="add-terminal"]')
    await page.waitForFunction(() => document.querySelector('.terminal-instance .xterm-rows')?.textContent.includes('#'))
    const box = await page.locator('.terminal-instance').boundingBox()
    Object.assign(size, { width: Math.round(box.width), height: Math.round(box.height) })
    await page.locator('.terminal-instance .xterm-screen').click()

    const bare = await context.newPage()
    await bare.goto(`${origin}/__bench/blank`)
    await bare.evaluate(async () => {
      const body = new Uint8Array(await (await fetch('/__bench/big.txt')).arrayBuffer())
      window.chunks = []
      for (let at = 0; at < body.length; at += 64 * 1024) window.chunks.push(new TextDecoder().decode(body.subarray(at, at + 64 * 1024)))
    })

    const throughPane = []
    const floor = []
    for (let run = 0; run < RUNS; run++) {
      floor.push(
        await bare.evaluate(async (marker) => {
          term.reset()
          const start = performance.now()
          let pending = 0
          for (const chunk of window.chunks) {
            pending += chunk.length
            term.write(chunk, () => (pending -= chunk.length))
            while (pending > 4 * 1024 * 1024) await new Promise((r) => setTimeout(r, 1))
          }
          term.write(`\r\n${marker}\r\n`)
          const rows = document.querySelector('.xterm-rows')
          while (!rows.textContent.includes(marker)) await new Promise((r) => requestAnimationFrame(r))
          return performance.now() - start
        }, MARKER),
      )
      // The last run's marker must be gone from the screen before the next is timed, or that run ends at once.
      await page.keyboard.type('clear')
      await page.keyboard.press('Enter')
      await page.waitForFunction((marker) => !document.querySelector('.terminal-instance .xterm-rows').textContent.includes(marker), MARKER)
      await page.keyboard.type('cat big.txt; echo QVEND$((1+1))')
      throughPane.push(
        await page.evaluate(async (marker) => {
          const rows = document.querySelector('.terminal-instance .xterm-rows')
          if (rows.textContent.includes(marker)) throw new Error('the marker is on the screen before the command runs')
          const start = performance.now()
          document.querySelector('.terminal-instance textarea').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', keyCode: 13, bubbles: true }))
          while (!rows.textContent.includes(marker)) await new Promise((r) => requestAnimationFrame(r))
          return performance.now() - start
        }, MARKER),
      )
    }
    console.log(
      `terminal pane: cat of ${FILE_MB} MB through the service into a TerminalInstance vs the same bytes into a bare widget, Chromium: ` +
        `${(median(throughPane) / median(floor)).toFixed(2)}x (medians of ${RUNS})`,
    )
    await context.close()
  } finally {
    await browser.close()
    service.kill('SIGTERM')
    await new Promise((resolve) => (service.exitCode !== null ? resolve() : service.once('exit', resolve)))
    spawnSync('tmux', ['-L', 'quorvel', 'kill-server'], { env, stdio: 'ignore' })
    server.close()
    fs.rmSync(home, { recursive: true, force: true })
  }
}

await main()
