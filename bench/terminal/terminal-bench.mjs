// Terminal benchmark, run by make bench: node bench/terminal/terminal-bench.mjs
// Prints, side by side in one run:
//   - `cat` of a 50 MB file through /ws/terminal (tmux, node-pty, the socket) into @xterm/headless,
//     until an end marker shows, against the same file from a raw node-pty in this process;
//   - the keystroke echo round trip through /ws/terminal against a plain ws echo server.
// Each figure is a ratio of medians measured on this machine in this run, never a bare time.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
// The service is started as its tests start it: a child on a free port with a temporary HOME.
import { freePort, waitForPort, startService } from '../../backend/services/native-backend/tests/helpers/server.js';

const serviceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../backend/services/native-backend');
const require = createRequire(path.join(serviceDir, 'package.json'));
const WebSocket = require('ws');
const pty = require('node-pty');
const { Terminal } = require('@xterm/headless');

const FILE_MB = Number(process.env.BENCH_TERMINAL_MB || 50);
const CAT_RUNS = Number(process.env.BENCH_TERMINAL_RUNS || 3);
const KEYSTROKES = Number(process.env.BENCH_KEYSTROKES || 300);
const COLS = 120;
const ROWS = 40;
const MARKER = 'QVEND2';
const MARKER_COMMAND = 'echo QVEND$((1+1))';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const now = () => Number(process.hrtime.bigint()) / 1e6;

function writeBigFile(file) {
  const line = 'The quick brown fox jumps over the lazy dog, 0123456789 -- terminal throughput\n';
  const block = line.repeat(Math.ceil((1024 * 1024) / line.length));
  const fd = fs.openSync(file, 'w');
  for (let i = 0; i < FILE_MB; i++) fs.writeSync(fd, block);
  fs.closeSync(fd);
}

// A headless terminal that resolves once the marker has been parsed into it. Its source is paused
// while much is waiting to be parsed (the terminal drops input beyond its write buffer).
const HIGH_WATER = 4 * 1024 * 1024;
const LOW_WATER = 512 * 1024;

function markerSink(source) {
  const term = new Terminal({ cols: COLS, rows: ROWS, scrollback: 1000, allowProposedApi: true });
  let tail = '';
  let pending = 0;
  let paused = false;
  let resolve;
  const done = new Promise((r) => (resolve = r));
  return {
    done,
    write(data) {
      pending += data.length;
      term.write(data, () => {
        pending -= data.length;
        if (paused && pending < LOW_WATER) {
          paused = false;
          source.resume();
        }
      });
      if (!paused && pending > HIGH_WATER) {
        paused = true;
        source.pause();
      }
      const seen = (tail + data).includes(MARKER);
      tail = data.slice(-MARKER.length);
      if (!seen) return;
      term.write('', () => {
        // Whatever arrives after the marker is not waited for: the source must not stay paused.
        if (paused) source.resume();
        paused = false;
        resolve(term);
      });
    },
  };
}

async function rawPtyCat(file) {
  const t0 = now();
  // The shell stays until it is killed: a pty whose process has ended may drop what is still unread.
  const proc = pty.spawn('/bin/sh', ['-c', `cat "$1"; ${MARKER_COMMAND}; sleep 600`, 'sh', file], { name: 'xterm-256color', cols: COLS, rows: ROWS, cwd: path.dirname(file), env: process.env });
  const sink = markerSink(proc);
  proc.onData((d) => sink.write(d));
  const term = await sink.done;
  const elapsed = now() - t0;
  proc.kill();
  term.dispose();
  return elapsed;
}

// One /ws/terminal socket at a shell prompt; `onData` takes the output frames.
async function terminalSocket(port, projectId) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/ws/terminal`, { headers: { Origin: 'zelvo://localhost' } });
  await new Promise((resolve, reject) => ws.once('open', resolve).once('error', reject));
  const t = { ws, onData: () => {} };
  ws.on('message', (data) => {
    const text = data.toString('utf8');
    if (text.startsWith('{"type":')) return;
    t.onData(text);
  });
  ws.send(JSON.stringify({ type: 'start', projectId, repoName: projectId, tmuxSessionId: null, cols: COLS, rows: ROWS }));
  await new Promise((resolve) => {
    let out = '';
    t.onData = (d) => {
      out += d;
      if (out.includes('QVREADY2')) resolve();
    };
    setTimeout(() => ws.send('echo QVREADY$((1+1))\r'), 300);
  });
  return t;
}

async function socketCat(t, file) {
  const sink = markerSink(t.ws);
  t.onData = (d) => sink.write(d);
  const t0 = now();
  t.ws.send(`cat '${file}'; ${MARKER_COMMAND}\r`);
  const term = await sink.done;
  const elapsed = now() - t0;
  term.dispose();
  t.ws.send('clear\r');
  await new Promise((r) => setTimeout(r, 300));
  return elapsed;
}

// Sends one character at a time and waits for the output that echoes it.
async function echoRoundTrips(send, setOnData, n) {
  const times = [];
  for (let i = 0; i < n; i++) {
    const ch = String.fromCharCode(97 + (i % 26));
    const echoed = new Promise((resolve) => setOnData((d) => d.includes(ch) && resolve()));
    const t0 = now();
    send(ch);
    await echoed;
    times.push(now() - t0);
    if (i % 50 === 49) {
      setOnData(() => {});
      send('\x15');
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  return times;
}

// A plain ws echo server in a process of its own, as the service is.
async function startEchoServer() {
  const port = await freePort();
  const source = `
    const { WebSocketServer } = require('ws');
    const wss = new WebSocketServer({ host: '127.0.0.1', port: ${port} });
    wss.on('connection', (ws) => ws.on('message', (data, isBinary) => ws.send(data, { binary: isBinary })));`;
  const child = spawn(process.execPath, ['-e', source], { cwd: serviceDir, stdio: ['ignore', 'inherit', 'inherit'] });
  await waitForPort(port, child);
  return { port, stop: () => child.kill() };
}

async function main() {
  const svc = await startService();
  const echo = await startEchoServer();
  const projectDir = path.join(svc.home, 'Quorvel', 'bench');
  fs.mkdirSync(projectDir, { recursive: true });
  const file = path.join(projectDir, 'big.txt');
  try {
    writeBigFile(file);
    const t = await terminalSocket(svc.port, 'bench');

    const viaSocket = [];
    const floor = [];
    for (let i = 0; i < CAT_RUNS; i++) {
      floor.push(await rawPtyCat(file));
      viaSocket.push(await socketCat(t, file));
    }

    const terminalEcho = await echoRoundTrips((c) => t.ws.send(c), (fn) => (t.onData = fn), KEYSTROKES);
    const plain = new WebSocket(`ws://127.0.0.1:${echo.port}`);
    await new Promise((resolve, reject) => plain.once('open', resolve).once('error', reject));
    let onPlain = () => {};
    plain.on('message', (d) => onPlain(d.toString('utf8')));
    const plainEcho = await echoRoundTrips((c) => plain.send(c), (fn) => (onPlain = fn), KEYSTROKES);
    plain.close();
    t.ws.close();

    const ratio = (a, b) => (median(a) / median(b)).toFixed(2);
    console.log(`terminal output: cat of ${FILE_MB} MB via /ws/terminal into @xterm/headless vs raw node-pty in-process: ${ratio(viaSocket, floor)}x (medians of ${CAT_RUNS})`);
    console.log(`terminal keystroke echo: /ws/terminal round trip vs plain ws echo server: ${ratio(terminalEcho, plainEcho)}x (medians of ${KEYSTROKES})`);
  } finally {
    echo.stop();
    await svc.close();
  }
}

await main();
