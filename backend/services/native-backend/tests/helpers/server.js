// Starts the real service as a child process on a free loopback port with a temporary HOME.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const serviceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// How long a wait on something that should happen may take: generous, because it only matters when the
// thing never comes, and a loaded two-core machine is slow. Starting a service there takes longer still.
export const DEADLINE_MS = 60000;
export const STARTUP_MS = 2 * DEADLINE_MS;

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

export async function waitForPort(port, child, stderr = () => '', timeoutMs = STARTUP_MS) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`service exited with ${child.exitCode}: ${stderr().slice(-2000)}`);
    const ok = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1');
      s.once('connect', () => {
        s.destroy();
        resolve(true);
      });
      s.once('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('service did not start');
}

// Returns { url, port, home, env, stdout(), request(method, path, body, headers), close() }.
export async function startService({ env = {}, home } = {}, attempt = 1) {
  const port = await freePort();
  const proxyPort = await freePort();
  const tmpHome = home || fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-home-'));
  // The service's tmux server lives in the test's home, never in the machine's /tmp.
  const tmuxDir = path.join(tmpHome, 'tmux');
  fs.mkdirSync(tmuxDir, { recursive: true });
  const childEnv = {
    ...process.env,
    HOME: tmpHome,
    XDG_DATA_HOME: path.join(tmpHome, '.local', 'share'),
    PORT: String(port),
    QUORVEL_TERMINAL_PROXY_PORT: String(proxyPort),
    TMUX_TMPDIR: tmuxDir,
    // Shells of the tests keep no history file in the home that is about to be removed.
    HISTFILE: '',
    GIT_CONFIG_NOSYSTEM: '1',
    ...env,
  };
  delete childEnv.TMUX;
  const child = spawn(process.execPath, ['src/index.js'], { cwd: serviceDir, env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => {
    out += d;
  });
  child.stderr.on('data', (d) => {
    err += d;
  });
  // A free port can be taken by another test's service between the probe and the bind: wait for our
  // own child to say it listens, and start again on other ports when its bind failed.
  const listening = `listening on 127.0.0.1:${port}`;
  const deadline = Date.now() + STARTUP_MS;
  while (!out.includes(listening)) {
    if (child.exitCode !== null) {
      if (/EADDRINUSE/.test(err) && attempt < 3) return startService({ env, home }, attempt + 1);
      throw new Error(`service exited with ${child.exitCode}: ${err.slice(-2000)}`);
    }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error('service did not start');
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  const url = `http://127.0.0.1:${port}`;
  // node:http rather than fetch, so that tests can send any Host header.
  function request(method, p, body, headers = {}) {
    const payload = body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body);
    return new Promise((resolve, reject) => {
      const req = http.request(
        {
          host: '127.0.0.1',
          port,
          method,
          path: p,
          headers: {
            ...(payload !== undefined ? { 'Content-Type': 'application/json' } : {}),
            ...headers,
          },
        },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () => {
            const buf = Buffer.concat(chunks);
            const text = buf.toString('utf8');
            let json;
            try {
              json = JSON.parse(text);
            } catch {
              json = undefined;
            }
            const h = new Headers();
            for (const [k, v] of Object.entries(res.headers)) h.set(k, Array.isArray(v) ? v.join(', ') : String(v));
            resolve({ status: res.statusCode, headers: h, text, json, body: buf });
          });
        },
      );
      req.on('error', reject);
      if (payload !== undefined) req.write(payload);
      req.end();
    });
  }
  // Ends the tmux server of this home, when one runs, and waits for its shells to be gone.
  async function killTmux() {
    if (!fs.existsSync(path.join(tmuxDir, `tmux-${process.getuid()}`, 'quorvel'))) return;
    const tmux = (...args) => spawnSync('tmux', ['-L', 'quorvel', ...args], { env: childEnv, encoding: 'utf8' });
    const shells = (tmux('list-panes', '-a', '-F', '#{pane_pid}').stdout || '').split('\n').filter(Boolean);
    tmux('kill-server');
    const deadline = Date.now() + 5000;
    while (shells.some((pid) => fs.existsSync(`/proc/${pid}`)) && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 20));
    }
  }
  return {
    url,
    port,
    proxyPort,
    home: tmpHome,
    env: childEnv,
    stdout: () => out,
    stderr: () => err,
    request,
    killTmux,
    async close() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await new Promise((r) => child.once('exit', r));
      }
      // A home handed in may serve a later service; its caller ends the tmux server.
      if (!home) await killTmux();
      if (!home) fs.rmSync(tmpHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}
