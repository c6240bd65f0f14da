// Starts build/quorvel the way a user does (from the repository root, under a fresh X display with a window
// manager) and follows its standard output and standard error line by line.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startXServer } from './xServer.js';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const shellBinary = process.env.QUORVEL_BINARY || path.join(repoRoot, 'build', 'quorvel');
export const AUTOMATION = 'http://127.0.0.1:9876';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long a wait on something that should happen may take before the test gives up on it.
export const DEADLINE_MS = 60000;
// Starting the shell waits for its service, a web process and the page; on a loaded machine that is slow.
export const STARTUP_MS = 3 * DEADLINE_MS;
// A whole test: a start-up and a few waits.
export const TEST_MS = STARTUP_MS + 2 * DEADLINE_MS;
export const READY = '[Automation] Ready. HTTP API available at http://localhost:9876';

class LineLog {
  constructor(name) {
    this.name = name;
    this.lines = [];
    this.waiters = [];
    this.partial = '';
  }
  feed(chunk) {
    this.partial += chunk;
    const parts = this.partial.split('\n');
    this.partial = parts.pop();
    for (const line of parts) {
      this.lines.push(line);
      // A wait in the page that gave up is worth seeing in the test's own output: the test may go on.
      if (/^\[page:\w+\] \[E2E\] a wait in the page ran out/.test(line)) console.warn(line);
      for (const w of [...this.waiters]) if (w.test(line)) w.done(line);
    }
  }
  // Resolves with the first line (already seen or still to come) that matches. The deadline is generous:
  // it only matters when the line never comes, and a loaded two-core machine can take a while.
  waitFor(pattern, timeoutMs = DEADLINE_MS, from = 0) {
    const test = (line) => (typeof pattern === 'string' ? line.includes(pattern) : pattern.test(line));
    const seen = this.lines.slice(from).find(test);
    if (seen !== undefined) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const waiter = {
        test,
        done: (line) => {
          clearTimeout(timer);
          this.waiters.splice(this.waiters.indexOf(waiter), 1);
          resolve(line);
        },
      };
      const timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        reject(new Error(`no ${this.name} line matching ${pattern}; got:\n${this.lines.join('\n')}`));
      }, timeoutMs);
      this.waiters.push(waiter);
    });
  }
  has(pattern) {
    return this.lines.some((l) => (typeof pattern === 'string' ? l.includes(pattern) : pattern.test(l)));
  }
}

// The X server, and openbox on it. A window manager that ends or never announces itself (seen once on
// a loaded machine) is tried again on a new display; what fails is stopped, so no X server outlives the
// test and keeps its process alive.
async function startDisplay(attempt = 1) {
  const { xvfb, display } = await startXServer({ onRetry: (why) => console.warn(`[e2e] ${why}; starting another`) });
  const env = { ...process.env, DISPLAY: display };
  const wm = spawn('openbox', [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  let ended = null;
  wm.stderr.setEncoding('utf8').on('data', (d) => (said += d));
  wm.on('exit', (code, signal) => (ended = signal ?? code));
  const stop = () => {
    wm.kill('SIGKILL');
    xvfb.kill('SIGKILL');
  };
  // The window manager is ready once it has announced itself on the root window.
  const announced = () => {
    try {
      return /window id # 0x/.test(execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
    } catch {
      return false;
    }
  };
  const announcedInTime = (await until(() => ended !== null || announced(), DEADLINE_MS)) && ended === null;
  if (announcedInTime && (await warmKeyboard(env))) return { display, stop };
  stop();
  const state = announcedInTime ? 'never answered the desktop switch' : ended !== null ? `ended (${ended})` : 'never announced itself';
  const why = `openbox on ${display} ${state}: ${said.trim().slice(-500)}`;
  if (attempt < 3) {
    console.warn(`[e2e] ${why}; starting another display`);
    return startDisplay(attempt + 1);
  }
  throw new Error(`the window manager never started: ${why}`);
}

// The first key sent through XTEST moves the server's keyboard over to the XTEST device, which clients see
// as a new keyboard map: the window manager lets go of its key bindings and takes them again, and a key
// that arrives meanwhile (an Alt+F4 that should close a window) is lost. One key goes first, before any
// test's, and a switch of desktops there and back, answered by the window manager after it has handled
// the new map, waits until it holds its bindings again.
async function warmKeyboard(env) {
  const xdotool = (...args) => execFileSync('xdotool', args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  // A switch asked for just after the window manager has announced itself is now and then never made (about
  // one start in fifteen, with several at once), so it is asked for again every half second until it is.
  const onDesktop = async (n) => {
    let asked = 0;
    return until(() => {
      if (xdotool('get_desktop') === String(n)) return true;
      if (Date.now() - asked >= 500) {
        xdotool('set_desktop', String(n));
        asked = Date.now();
      }
      return false;
    }, DEADLINE_MS, 20);
  };
  try {
    xdotool('key', 'shift');
    return (await onDesktop(1)) && (await onDesktop(0));
  } catch {
    return false;
  }
}

export class ShellRun {
  // `home`: a HOME prepared beforehand (removed with the run); a fresh one otherwise.
  static async start({ cwd = repoRoot, env = {}, home } = {}) {
    const run = new ShellRun();
    run.home = home ?? mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-home-'));
    run.x = await startDisplay();
    run.display = run.x.display;
    const childEnv = {
      ...process.env,
      HOME: run.home,
      XDG_CONFIG_HOME: path.join(run.home, '.config'),
      XDG_DATA_HOME: path.join(run.home, '.local/share'),
      XDG_CACHE_HOME: path.join(run.home, '.cache'),
      // A tmux server of the run's own: files running side by side never share sessions.
      TMUX_TMPDIR: run.home,
      DISPLAY: run.display,
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      ...env,
    };
    for (const [k, v] of Object.entries(childEnv)) if (v === undefined) delete childEnv[k];
    run.proc = spawn(shellBinary, [], { cwd, env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
    run.stdout = new LineLog('stdout');
    run.stderr = new LineLog('stderr');
    run.proc.stdout.setEncoding('utf8').on('data', (d) => run.stdout.feed(d));
    run.proc.stderr.setEncoding('utf8').on('data', (d) => run.stderr.feed(d));
    run.exited = new Promise((resolve) => run.proc.on('exit', (code, signal) => resolve({ code, signal })));
    return run;
  }

  // Resolves once the automation server of this run (after line `from` of its output) is ready.
  ready(from = 0) {
    return this.stdout.waitFor(READY, STARTUP_MS, from);
  }

  xdotool(...args) {
    return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: this.display }, encoding: 'utf8' }).trim();
  }

  // Activates the window and waits until the window manager has made it the active one: a click sent
  // before that may land in the window that was on top.
  async activate(id, timeoutMs = DEADLINE_MS) {
    const active = () => {
      try {
        return Number(this.xdotool('getactivewindow')) === Number(id);
      } catch {
        return false;
      }
    };
    const done = await until(() => {
      if (active()) return true;
      this.xdotool('windowactivate', '--sync', String(id));
      return active();
    }, timeoutMs);
    if (!done) throw new Error(`window ${id} never became the active one`);
  }

  // The X window id of the main window, once it is mapped.
  async mainWindowId(timeoutMs = DEADLINE_MS) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      try {
        const ids = this.xdotool('search', '--onlyvisible', '--name', '^Quorvel$').split('\n').filter(Boolean);
        if (ids.length) return ids[0];
      } catch {
        // not mapped yet
      }
      await sleep(200);
    }
    throw new Error('the main window never appeared');
  }

  // Sends keys to the focused main window.
  async press(keys) {
    const id = await this.mainWindowId();
    this.xdotool('windowactivate', '--sync', id);
    this.xdotool('key', '--clearmodifiers', keys);
  }

  // Clicks into the page at a point of the main window.
  async clickPage(x, y) {
    const id = await this.mainWindowId();
    this.xdotool('windowactivate', '--sync', id);
    this.xdotool('mousemove', '--window', id, String(x), String(y), 'click', '1');
  }

  // The service child's pid: the shell's direct child running src/index.js.
  serviceChildPid() {
    for (const task of readdirSafe(`/proc/${this.proc.pid}/task`)) {
      const children = readFileSafe(`/proc/${this.proc.pid}/task/${task}/children`).split(/\s+/).filter(Boolean);
      for (const pid of children) {
        if (readFileSafe(`/proc/${pid}/cmdline`).split('\0').includes('src/index.js')) return Number(pid);
      }
    }
    return null;
  }

  // Whether the shell ends within the time given. The timer is cleared either way: a pending one would keep
  // the test's process alive until it fired.
  async exitsWithin(ms = DEADLINE_MS) {
    let timer;
    const gaveUp = new Promise((resolve) => (timer = setTimeout(() => resolve(false), ms)));
    try {
      return await Promise.race([this.exited.then(() => true), gaveUp]);
    } finally {
      clearTimeout(timer);
    }
  }

  // The shell's exit status once it has ended by itself. A shell still running at the deadline fails the
  // wait with its last lines, instead of holding the test, and with it the file's process, until the
  // test's own time-out.
  async exitStatus(ms = DEADLINE_MS) {
    if (!(await this.exitsWithin(ms))) {
      throw new Error(`the shell was still running after ${ms} ms; its last lines:\n${[...this.stdout.lines.slice(-10), ...this.stderr.lines.slice(-10)].join('\n')}`);
    }
    return this.exited;
  }

  async stop() {
    if (this.proc.exitCode === null && this.proc.signalCode === null) {
      this.proc.kill('SIGKILL');
      await this.exited;
    }
    this.x.stop();
    // The service's tmux server outlives a killed shell; its socket lies in the HOME removed below, and
    // without it the server could never be reached again.
    try {
      execFileSync('tmux', ['-L', 'quorvel', 'kill-server'], { env: { ...process.env, TMUX_TMPDIR: this.home }, stdio: 'ignore' });
    } catch {
      // no server was running
    }
    // The web processes may still write their caches for a moment after the shell has ended.
    for (let attempt = 1; ; attempt++) {
      try {
        rmSync(this.home, { recursive: true, force: true });
        break;
      } catch (err) {
        if (err.code !== 'ENOTEMPTY' || attempt === 50) throw err;
        await sleep(100);
      }
    }
  }
}

function readdirSafe(dir) {
  try {
    return readdirSync(dir);
  } catch {
    return [];
  }
}

function readFileSafe(file) {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return '';
  }
}

// True while the process exists and is not a zombie.
export function isAlive(pid) {
  if (!existsSync(`/proc/${pid}`)) return false;
  const state = /State:\s+(\S)/.exec(readFileSafe(`/proc/${pid}/status`));
  return !!state && state[1] !== 'Z';
}

export function processGone(pid) {
  return !existsSync(`/proc/${pid}`);
}

export async function until(predicate, timeoutMs = DEADLINE_MS, stepMs = 100) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await predicate()) return true;
    await sleep(stepMs);
  }
  console.warn(`[e2e] a wait ran out after ${timeoutMs} ms: ${String(predicate).slice(0, 160)}`);
  return false;
}

export { sleep };
