// Runs the built page (dist/spa) in Debian's Chromium against the real workspace service.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { cpSync, createReadStream, existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { connect, type AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';

const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));
export const distDir = join(repoRoot, 'dist', 'spa');
const serviceDir = join(repoRoot, 'backend', 'services', 'native-backend');
export const SERVICE_PORT = 4446;
// How long a wait on something that should happen may take before a test gives up on it: generous,
// because it only matters when the thing never comes, and a loaded two-core machine is slow.
export const DEADLINE_MS = 60_000;
// Starting the service or a browser on such a machine.
export const STARTUP_MS = 2 * DEADLINE_MS;
// Screenshots the browser tests take, for a person to look at.
export const shotsDir = join(tmpdir(), 'quorvel-page-shots');

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

// Serves the built folder; every path that names no file gets index.html, as in the shell.
export async function startStaticServer(root: string = distDir): Promise<{ origin: string; close: () => Promise<void> }> {
  if (!existsSync(join(root, 'index.html'))) throw new Error(`${root}/index.html is missing: run "npm run build" first`);
  const server: Server = createServer((request, response) => {
    let path = '/';
    try {
      path = decodeURIComponent(new URL(request.url ?? '/', 'http://localhost').pathname);
    } catch {
      // a malformed escape names no file
    }
    let file = resolve(root, `.${normalize(path)}`);
    if (!(file === root || file.startsWith(root + sep)) || !existsSync(file) || !statSync(file).isFile()) {
      file = join(root, 'index.html');
    }
    const stream = createReadStream(file);
    stream.once('error', () => response.writeHead(404).end());
    stream.once('open', () => {
      response.writeHead(200, { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
      stream.pipe(response);
    });
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}

function portAnswers(port: number): Promise<boolean> {
  return new Promise((answer) => {
    const socket = connect({ port, host: '127.0.0.1' });
    socket.once('connect', () => {
      socket.destroy();
      answer(true);
    });
    socket.once('error', () => answer(false));
  });
}

export interface RunningService {
  stdout: string[];
  // The service's temporary HOME: environments and imported folders live in <home>/Quorvel.
  home: string;
  waitForLine: (match: string | RegExp, timeoutMs?: number) => Promise<string>;
  close: () => Promise<void>;
}

function lineMatches(line: string, match: string | RegExp): boolean {
  return typeof match === 'string' ? line.includes(match) : match.test(line);
}

export interface ServiceOptions {
  // Fills the temporary HOME before the service starts.
  prepareHome?: (home: string) => void;
  // Further environment of the service (for example another code-host fixture).
  serviceEnv?: Record<string, string>;
}

// Starts `node src/index.js` on 4446 with a temporary HOME; the page's origin is allowed. Its tmux
// server keeps its socket in that HOME and ends with the service.
export async function startService(pageOrigin: string, options: ServiceOptions = {}): Promise<RunningService> {
  if (await portAnswers(SERVICE_PORT)) {
    throw new Error(`port ${SERVICE_PORT} is taken: stop whatever listens there before running the browser tests`);
  }
  const home = mkdtempSync(join(tmpdir(), 'quorvel-page-home-'));
  const tmuxDir = join(home, '.tmux-sockets');
  mkdirSync(tmuxDir);
  options.prepareHome?.(home);
  const env = {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    HOME: home,
    TMUX_TMPDIR: tmuxDir,
    PORT: String(SERVICE_PORT),
    QUORVEL_ALLOWED_ORIGINS: pageOrigin,
  };
  const child: ChildProcess = spawn(process.execPath, ['src/index.js'], {
    cwd: serviceDir,
    env: { ...env, ...options.serviceEnv },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const stdout: string[] = [];
  const waiters: Array<{ match: string | RegExp; done: (line: string) => void }> = [];
  let buffered = '';
  let stderr = '';
  child.stdout?.setEncoding('utf8').on('data', (chunk: string) => {
    buffered += chunk;
    const lines = buffered.split('\n');
    buffered = lines.pop() ?? '';
    for (const line of lines) {
      stdout.push(line);
      for (const waiter of [...waiters]) {
        if (lineMatches(line, waiter.match)) {
          waiters.splice(waiters.indexOf(waiter), 1);
          waiter.done(line);
        }
      }
    }
  });
  child.stderr?.setEncoding('utf8').on('data', (chunk: string) => {
    stderr += chunk;
  });
  const exited = new Promise<void>((done) => child.once('exit', () => done()));
  // A service that ends while its tests still run leaves every later request unanswered; say why.
  let closing = false;
  child.once('exit', (code, signal) => {
    if (!closing) console.error(`[harness] the workspace service ended (${signal ?? `code ${code}`}):\n${stderr}`);
  });

  const waitForLine = (match: string | RegExp, timeoutMs = DEADLINE_MS): Promise<string> => {
    const seen = stdout.find((line) => lineMatches(line, match));
    if (seen !== undefined) return Promise.resolve(seen);
    return new Promise((done, fail) => {
      const timer = setTimeout(() => {
        waiters.splice(waiters.indexOf(waiter), 1);
        fail(new Error(`service printed no line matching ${String(match)}; stdout:\n${stdout.join('\n')}\nstderr:\n${stderr}`));
      }, timeoutMs);
      const waiter = {
        match,
        done: (line: string) => {
          clearTimeout(timer);
          done(line);
        },
      };
      waiters.push(waiter);
    });
  };

  const close = async (): Promise<void> => {
    closing = true;
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      await exited;
    }
    spawnSync('tmux', ['-L', 'quorvel', 'kill-server'], { env, stdio: 'ignore' });
    rmSync(home, { recursive: true, force: true });
  };

  try {
    await Promise.race([
      waitForLine(`listening on 127.0.0.1:${SERVICE_PORT}`, STARTUP_MS),
      exited.then(() => {
        throw new Error(`workspace service exited during start:\n${stderr}`);
      }),
    ]);
  } catch (error) {
    await close();
    throw error;
  }
  return { stdout, home, waitForLine, close };
}

function isLoopback(url: string): boolean {
  const { protocol, hostname } = new URL(url);
  if (protocol === 'data:' || protocol === 'blob:' || protocol === 'about:') return true;
  return hostname === '127.0.0.1' || hostname === 'localhost' || hostname === '[::1]';
}

// A copy of the built page, so that a rebuild while the tests run cannot pull files away.
function snapshotDist(): string {
  if (!existsSync(join(distDir, 'index.html'))) throw new Error(`${distDir}/index.html is missing: run "npm run build" first`);
  const copy = mkdtempSync(join(tmpdir(), 'quorvel-spa-'));
  cpSync(distDir, copy, { recursive: true });
  return copy;
}

export interface PageHarness {
  origin: string;
  // The folder the page is served from (a copy of dist/spa).
  servedDir: string;
  page: Page;
  context: BrowserContext;
  // Every console line of the page as "<type>: <text>".
  consoleLines: string[];
  // Requests that were refused because they left the machine.
  blockedRequests: string[];
  service: RunningService;
  open: (path: string) => Promise<void>;
  close: () => Promise<void>;
}

export interface HarnessOptions extends ServiceOptions {
  // Runs in every document before the page's own scripts (for example a stand-in for the shell's global object).
  initScript?: string;
  // The browser's locale and time zone, for tests of dates and times.
  locale?: string;
  timezoneId?: string;
}

export async function startPageHarness(options: HarnessOptions = {}): Promise<PageHarness> {
  mkdirSync(shotsDir, { recursive: true });
  const servedDir = snapshotDist();
  const cleanups: Array<() => Promise<void>> = [async () => rmSync(servedDir, { recursive: true, force: true })];
  const closeAll = async (): Promise<void> => {
    for (const cleanup of cleanups.reverse()) await cleanup().catch(() => {});
  };
  try {
    const server = await startStaticServer(servedDir);
    cleanups.push(server.close);
    const service = await startService(server.origin, options);
    cleanups.push(service.close);
    const profile = mkdtempSync(join(tmpdir(), 'quorvel-chromium-'));
    cleanups.push(async () => rmSync(profile, { recursive: true, force: true }));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium',
      args: CHROMIUM_ARGS,
      headless: true,
      viewport: { width: 1280, height: 800 },
      locale: options.locale,
      timezoneId: options.timezoneId,
      timeout: STARTUP_MS,
    });
    cleanups.push(() => context.close());
    context.setDefaultTimeout(DEADLINE_MS);
    const blockedRequests: string[] = [];
    await context.route('**/*', (route) => {
      const url = route.request().url();
      if (isLoopback(url)) return route.continue();
      blockedRequests.push(url);
      return route.abort('blockedbyclient');
    });
    await context.routeWebSocket(/.*/, (socket) => {
      if (isLoopback(socket.url())) return socket.connectToServer();
      blockedRequests.push(socket.url());
      return socket.close();
    });
    if (options.initScript) await context.addInitScript(options.initScript);
    const page = context.pages()[0] ?? (await context.newPage());
    const consoleLines: string[] = [];
    page.on('console', (message) => consoleLines.push(`${message.type()}: ${message.text()}`));
    page.on('pageerror', (error) => consoleLines.push(`pageerror: ${error.message}`));
    return {
      origin: server.origin,
      servedDir,
      page,
      context,
      consoleLines,
      blockedRequests,
      service,
      open: async (path) => {
        await page.goto(server.origin + path, { waitUntil: 'load' });
      },
      close: closeAll,
    };
  } catch (error) {
    await closeAll();
    throw error;
  }
}
