// Socket clients of the two terminal protocols, collecting what the service sends.
import WebSocket from 'ws';
import { DEADLINE_MS } from './server.js';

const APP_ORIGIN = 'zelvo://localhost';

// Resolves with the first value of check() (which may be async) that is neither undefined nor false.
async function waitUntil(check, describe, timeoutMs) {
  const started = Date.now();
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== false) return value;
    if (Date.now() - started > timeoutMs) throw new Error(`timed out waiting for ${describe()}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

function connect(url, { protocols, headers }) {
  const ws = new WebSocket(url, protocols, { headers: { Origin: APP_ORIGIN, ...headers } });
  const client = { ws, frames: [], closed: null };
  ws.on('message', (data, isBinary) => client.frames.push(isBinary ? Buffer.from(data) : data.toString('utf8')));
  ws.on('close', (code, reason) => {
    client.closed = { code, reason: reason.toString() };
  });
  client.opened = new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
    ws.once('unexpected-response', (req, res) => {
      req.destroy();
      reject(new Error(`HTTP ${res.statusCode}`));
    });
  });
  client.whenClosed = (timeoutMs = DEADLINE_MS) =>
    waitUntil(
      () => client.closed ?? undefined,
      () => 'close',
      timeoutMs,
    );
  return client;
}

// /ws/terminal: JSON control messages and raw text output.
export function localTerminal(port, { headers = {} } = {}) {
  const client = connect(`ws://127.0.0.1:${port}/ws/terminal`, { headers });
  const controls = () =>
    client.frames
      .filter((f) => typeof f === 'string' && f.startsWith('{'))
      .map((f) => {
        try {
          return JSON.parse(f);
        } catch {
          return null;
        }
      })
      .filter((m) => m && typeof m.type === 'string');
  client.output = () => client.frames.filter((f) => typeof f === 'string').join('');
  client.controls = controls;
  client.start = (msg) =>
    client.ws.send(
      JSON.stringify({ type: 'start', projectId: 'p1', repoName: 'repo', tmuxSessionId: null, cols: 80, rows: 24, ...msg }),
    );
  client.type = (text) => client.ws.send(text);
  client.control = (type, pred = () => true, timeoutMs = DEADLINE_MS) =>
    waitUntil(
      () => controls().find((m) => m.type === type && pred(m)),
      () => `a "${type}" message in ${JSON.stringify(client.frames.slice(-5))}`,
      timeoutMs,
    );
  client.waitOutput = (text, timeoutMs = DEADLINE_MS) =>
    waitUntil(
      () => client.output().includes(text),
      () => `"${text}" in ${JSON.stringify(client.output().slice(-300))}`,
      timeoutMs,
    );
  return client;
}

// The proxy: binary frames, "0" + output, "c" + client count; the handshake first.
export function proxyTerminal(port, path, { token, protocols = ['tty'], headers = {} } = {}) {
  const query = token === undefined ? '' : `?token=${encodeURIComponent(token)}&cols=80&rows=24`;
  const client = connect(`ws://127.0.0.1:${port}${path}${query}`, { protocols, headers });
  const binary = () => client.frames.filter((f) => Buffer.isBuffer(f));
  client.outputFrames = () =>
    binary()
      .filter((f) => f[0] === 0x30)
      .map((f) => f.subarray(1));
  client.output = () => Buffer.concat(client.outputFrames()).toString('utf8');
  client.counts = () =>
    binary()
      .filter((f) => f[0] === 0x63)
      .map((f) => JSON.parse(f.subarray(1).toString('utf8')).count);
  client.handshake = (cols = 80, rows = 24) => client.ws.send(Buffer.from(JSON.stringify({ columns: cols, rows })));
  client.type = (text) => client.ws.send(Buffer.concat([Buffer.from('0'), Buffer.from(text, 'utf8')]));
  client.waitOutput = (text, timeoutMs = DEADLINE_MS) =>
    waitUntil(
      () => client.output().includes(text),
      () => `"${text}" in ${JSON.stringify(client.output().slice(-300))}`,
      timeoutMs,
    );
  client.waitCount = (n, timeoutMs = DEADLINE_MS) =>
    waitUntil(
      () => client.counts().at(-1) === n,
      () => `count ${n} in ${client.counts()}`,
      timeoutMs,
    );
  return client;
}

export { waitUntil };
