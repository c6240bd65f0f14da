// What the benchmarks of the real shell share: an X display with a window manager, the bare WebKitGTK
// window that is their floor, launching either program with a HOME of its own, running code in the shell's
// page through the automation server, and the processor time and memory of a program's processes.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startXServer } from '../../tests/e2e/support/xServer.js';

export const root = fileURLToPath(new URL('../..', import.meta.url));
export const shellBinary = process.env.QUORVEL_BINARY || join(root, 'build', 'quorvel');
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Exits with a message when the shell or the built page is missing. */
export function requireBuilt() {
  for (const needed of [shellBinary, join(root, 'dist', 'spa', 'index.html')]) {
    if (!existsSync(needed)) {
      console.error(`missing ${needed}: build the shell and the page first`);
      process.exit(1);
    }
  }
}

/** One X server (started again when it ends before naming its display) and window manager for the whole run. */
export async function startDisplay() {
  const { xvfb, display } = await startXServer();
  const wm = spawn('openbox', [], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  return {
    display,
    stop: () => {
      wm.kill('SIGKILL');
      xvfb.kill('SIGKILL');
    },
  };
}

/** The bare window, compiled for this run: it loads a page and prints "mounted <epoch ms>" at its mount. */
export function compileBareWindow() {
  const binary = join(tmpdir(), `quorvel-bare-webview-${process.pid}`);
  execFileSync('sh', ['-c', `cc -O2 -o "${binary}" "${join(root, 'bench/shell/bare_webview.c')}" ` +
    '$(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)']);
  return { binary, remove: () => rmSync(binary, { force: true }) };
}

// Epoch milliseconds now, on the same clock as the pages' performance.timeOrigin.
export const epochNow = () => performance.timeOrigin + performance.now();

/**
 * Starts a program on the display with a HOME of its own (`home`, else a fresh one that is removed at
 * its end). `log()` is its standard output, and the output of the service it starts. `end()` stops it:
 * SIGKILL, or SIGTERM for a shell that has to stop the service it started.
 */
export function launch(cmd, args, { display, home, env = {}, serviceLog = () => '' }) {
  const ownHome = !home;
  const homeDir = home ?? mkdtempSync(join(tmpdir(), 'quorvel-bench-home-'));
  const launched = epochNow();
  const child = spawn(cmd, args, {
    cwd: root,
    stdio: ['ignore', 'pipe', 'ignore'],
    env: { ...process.env, HOME: homeDir, XDG_DATA_HOME: join(homeDir, 'data'), XDG_CACHE_HOME: join(homeDir, 'cache'),
      TMUX_TMPDIR: homeDir, DISPLAY: display, WEBKIT_DISABLE_DMABUF_RENDERER: '1', PORT: '4446', ...env },
  });
  let out = '';
  child.stdout.setEncoding('utf8').on('data', (d) => (out += d));
  const logFrom = serviceLog().length;
  const exited = new Promise((r) => child.on('exit', r));
  return {
    child,
    home: homeDir,
    launched,
    log: () => out + serviceLog().slice(logFrom),
    async end(signal = 'SIGKILL') {
      child.kill(signal);
      await exited;
      if (ownHome) await removeHome(homeDir);
    },
  };
}

/** Removes a HOME; the web processes may still write their caches for a moment after the program ended. */
export async function removeHome(home) {
  for (let attempt = 1; ; attempt++) {
    try {
      return rmSync(home, { recursive: true, force: true });
    } catch (err) {
      if (err.code !== 'ENOTEMPTY' || attempt === 50) throw err;
      await sleep(100);
    }
  }
}

/** Waits until `pattern` is in the program's log; the match. */
export async function logLine(run, pattern, timeoutMs = 120_000) {
  const deadline = Date.now() + timeoutMs;
  let match;
  while (!(match = pattern.exec(run.log()))) {
    if (Date.now() > deadline) throw new Error(`no line matching ${pattern} within ${timeoutMs} ms`);
    await sleep(10);
  }
  return match;
}

async function evalInShell(script) {
  try {
    await fetch('http://127.0.0.1:9876/automation/execute', {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ command: 'eval', args: { script } }),
    });
    return true;
  } catch {
    return false; // not answering yet
  }
}

let steps = 0;
/**
 * Runs `body` (the text of an async function body with `pinia` at hand, once the page has it, and `storeOf(id)`, which
 * waits for a store to be made) in the shell's page, and resolves
 * with what it returns. The answer comes back as a console line of the page, which reaches the log through
 * the service. Until the page's automation bridge has booted the script is lost, so it is sent again every
 * half second until its answer comes.
 */
export async function inShellPage(run, body, timeoutMs = 120_000) {
  const step = ++steps;
  // The page's answer line; the script names it in two pieces, so that a log of the script is no answer.
  const marker = `[page:log] [Bench] step${step} `;
  const said = `${JSON.stringify('[Bench] step')} + ${JSON.stringify(`${step} `)}`;
  // A script that arrives twice runs once.
  const script = `(async () => { const seen = (window.__benchSteps ??= new Set()); if (seen.has(${step})) return; seen.add(${step});` +
    ` let pinia; while (!(pinia = document.querySelector('#q-app')?.__vue_app__?.config.globalProperties.$pinia)) await new Promise((r) => setTimeout(r, 10));` +
    ` const storeOf = async (id) => { while (!pinia._s.get(id)) await new Promise((r) => setTimeout(r, 10)); return pinia._s.get(id); };` +
    ` try { const r = await (async () => { ${body} })(); console.log(${said} + JSON.stringify(r ?? null)); }` +
    ` catch (e) { console.log(${said} + JSON.stringify({ failed: String(e && e.message || e) })); } })()`;
  const answer = new RegExp(`${marker.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(.*)`);
  const deadline = Date.now() + timeoutMs;
  let match;
  let sent = 0;
  while (!(match = answer.exec(run.log()))) {
    if (Date.now() > deadline) throw new Error(`no answer from the page within ${timeoutMs} ms`);
    if (Date.now() - sent > 500 && /\[Automation\] Ready\./.test(run.log())) {
      sent = Date.now();
      await evalInShell(script);
    }
    await sleep(10);
  }
  const value = JSON.parse(match[1]);
  if (value && typeof value === 'object' && 'failed' in value) throw new Error(`in the page: ${value.failed}`);
  return value;
}

/** The process and its descendants, but for `except` (the service the shell started). */
export function processTree(pid, except = []) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) for (const [p, pp] of parents) if (pp === tree[i]) tree.push(p);
  return tree.filter((p) => !except.includes(p));
}

/** The pid of the service a shell started: its child running src/index.js. */
export function serviceOf(pid) {
  return processTree(pid).find((p) => {
    try {
      return readFileSync(`/proc/${p}/cmdline`, 'utf8').split('\0').includes('src/index.js');
    } catch {
      return false;
    }
  });
}

/** Resident memory of the processes, in KiB. */
export function rssKiB(pids) {
  let total = 0;
  for (const p of pids) {
    try {
      const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${p}/status`, 'utf8'));
      if (m) total += Number(m[1]);
    } catch { /* gone */ }
  }
  return total;
}

/** Processor time used so far by the processes (user and system, their own threads), in clock ticks. */
export function cpuTicks(pids) {
  let total = 0;
  for (const p of pids) {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += Number(fields[11]) + Number(fields[12]);
    } catch { /* gone */ }
  }
  return total;
}

/** The share of one core the processes used over `ms`, in percent. */
export async function processorShare(pids, ms) {
  const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
  const before = cpuTicks(pids);
  const started = performance.now();
  await sleep(ms);
  const seconds = (performance.now() - started) / 1000;
  return ((cpuTicks(pids) - before) / ticksPerSecond / seconds) * 100;
}
