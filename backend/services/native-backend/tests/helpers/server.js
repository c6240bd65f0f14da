// Starts the real service as a child process on a free loopback port with a temporary HOME.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const serviceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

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

export async function waitForPort(port, child, stderr = () => "", timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`service exited with ${child.exitCode}: ${stderr().slice(-2000)}`);
    const ok = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1');
      s.once('connect', () => { s.destroy(); resolve(true); });
      s.once('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('service did not start');
}

// Returns { url, port, home, env, stdout(), request(method, path, body, headers), close() }.
export async function startService({ env = {}, home } = {}) {
  const port = await freePort();
  const tmpHome = home || fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-home-'));
  const childEnv = {
    ...process.env,
    HOME: tmpHome,
    XDG_DATA_HOME: path.join(tmpHome, '.local', 'share'),
    PORT: String(port),
    GIT_CONFIG_NOSYSTEM: '1',
    ...env,
  };
  const child = spawn(process.execPath, ['src/index.js'], { cwd: serviceDir, env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  await waitForPort(port, child, () => err);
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
            try { json = JSON.parse(text); } catch { json = undefined; }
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
  return {
    url,
    port,
    home: tmpHome,
    env: childEnv,
    stdout: () => out,
    stderr: () => err,
    request,
    async close() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await new Promise((r) => child.once('exit', r));
      }
      if (!home) fs.rmSync(tmpHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}
