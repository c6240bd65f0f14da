// What the page benchmarks share: a network namespace of their own (the page reaches its service on the
// fixed port 4446), the built page served from dist/spa, the real service with a temporary HOME, and
// Debian's Chromium.
import { createRequire } from 'node:module'
import { spawn, spawnSync } from 'node:child_process'
import { createServer } from 'node:http'
import { existsSync, readFileSync, statSync } from 'node:fs'
import { connect } from 'node:net'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { fileURLToPath } from 'node:url'

export const SERVICE_PORT = 4446
export const webDir = fileURLToPath(new URL('../../web/', import.meta.url))
export const webRequire = createRequire(join(webDir, 'package.json'))
const dist = fileURLToPath(new URL('../../dist/spa', import.meta.url))
const serviceDir = fileURLToPath(new URL('../../backend/services/native-backend', import.meta.url))
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff' }

/** Runs the calling script again in a network namespace of its own, when it can, and exits with its status. */
export function runIsolated(scriptUrl, args) {
  if (process.env.QUORVEL_BENCH_ISOLATED) return
  const probe = spawnSync('unshare', ['--net', '--', 'ip', 'link', 'set', 'lo', 'up'], { stdio: 'ignore' })
  if (probe.status !== 0) return
  const script = `ip link set lo up && exec "${process.execPath}" "${fileURLToPath(scriptUrl)}" ${args.join(' ')}`
  const result = spawnSync('unshare', ['--net', '--', 'sh', '-c', script], {
    stdio: 'inherit',
    env: { ...process.env, QUORVEL_BENCH_ISOLATED: '1' },
  })
  process.exit(result.status ?? 1)
}

export const answers = (port) =>
  new Promise((done) => {
    const socket = connect(port, '127.0.0.1')
    socket.once('connect', () => done(!!socket.destroy()))
    socket.once('error', () => done(false))
  })

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

/** Serves dist/spa (index.html for every path that names no file) and `extra` (path prefix → folder). */
export async function serveBuiltPage(extra = {}) {
  if (!existsSync(join(dist, 'index.html'))) {
    console.error('dist/spa is missing: run "cd web && npm run build" first')
    process.exit(1)
  }
  const server = createServer((request, response) => {
    const path = new URL(request.url ?? '/', 'http://localhost').pathname
    const prefix = Object.keys(extra).find((p) => path.startsWith(p))
    if (prefix) {
      const file = join(extra[prefix], path.slice(prefix.length))
      return response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'text/plain' }).end(readFileSync(file))
    }
    let file = resolve(dist, `.${normalize(path)}`)
    if (!file.startsWith(dist + sep) || !existsSync(file) || !statSync(file).isFile()) file = join(dist, 'index.html')
    response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file))
  })
  await new Promise((done) => server.listen(0, '127.0.0.1', done))
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() }
}

/** Starts the service on 4446 with `home` as HOME, allowing `origin`; resolves once it answers. */
export async function startService(home, origin) {
  if (await answers(SERVICE_PORT)) {
    console.error(`port ${SERVICE_PORT} is taken: the page must reach its own service there`)
    process.exit(1)
  }
  const child = spawn(process.execPath, ['src/index.js'], {
    cwd: serviceDir,
    env: { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: home, PORT: String(SERVICE_PORT), QUORVEL_ALLOWED_ORIGINS: origin },
    stdio: 'ignore',
  })
  const stop = async () => {
    child.kill('SIGTERM')
    await new Promise((done) => (child.exitCode === null ? child.once('exit', done) : done()))
  }
  for (let i = 0; !(await answers(SERVICE_PORT)); i++) {
    if (i > 300) {
      await stop()
      throw new Error('the service did not start')
    }
    await new Promise((r) => setTimeout(r, 100))
  }
  return { stop }
}

export function launchChromium(extraArgs = []) {
  const { chromium } = webRequire('playwright-core')
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', ...extraArgs],
  })
}

/** Lets a page reach loopback only. */
export const loopbackOnly = (route) => {
  const { hostname } = new URL(route.request().url())
  return hostname === '127.0.0.1' || hostname === 'localhost' ? route.continue() : route.abort()
}
