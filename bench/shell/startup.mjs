// Start-up and memory of the shell against a bare WebKitGTK window loading the same page, side by side.
// Both are timed from launch until the page has mounted: its "app-mounted" mark, read from the page's own
// clock (the bare window reports it itself; the shell's page is asked through the automation server once
// it has booted). Two figures for the shell: with the service already running (the shell's own cost), and
// starting the service itself (the readiness wait included). Memory: resident set of the program and its
// web processes (the service excluded) once the page is up.
// Usage: node bench/shell/startup.mjs [runs]   (after the native build and `cd web && npm run build`)
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, readFileSync, readdirSync, statSync, mkdtempSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));
const runs = Number(process.argv[2] ?? 5);

// Own network namespace, so the fixed ports never meet another running copy of the application.
if (!process.env.QUORVEL_BENCH_ISOLATED &&
    spawnSync('unshare', ['--net', '--', 'true'], { stdio: 'ignore' }).status === 0) {
  const r = spawnSync('unshare', ['--net', '--', 'sh', '-c',
    `ip link set lo up && exec "${process.execPath}" "${fileURLToPath(import.meta.url)}" ${runs}`],
  { stdio: 'inherit', env: { ...process.env, QUORVEL_BENCH_ISOLATED: '1' } });
  process.exit(r.status ?? 1);
}

const shellBinary = process.env.QUORVEL_BINARY || join(root, 'build', 'quorvel');
const dist = join(root, 'dist', 'spa');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
for (const needed of [shellBinary, join(dist, 'index.html')]) {
  if (!existsSync(needed)) {
    console.error(`missing ${needed}: build the shell and the page first`);
    process.exit(1);
  }
}

const bareBinary = join(tmpdir(), `quorvel-bare-webview-${process.pid}`);
execFileSync('sh', ['-c', `cc -O2 -o "${bareBinary}" "${join(root, 'bench/shell/bare_webview.c')}" ` +
  '$(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)']);

// The page, served over HTTP for the bare window.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2' };
const server = createServer((req, res) => {
  const path = new URL(req.url ?? '/', 'http://localhost').pathname;
  let file = resolve(dist, `.${normalize(path)}`);
  if (!file.startsWith(dist + sep) || !existsSync(file) || !statSync(file).isFile()) file = join(dist, 'index.html');
  res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' }).end(readFileSync(file));
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const pageUrl = `http://127.0.0.1:${server.address().port}/index.html`;

// One X server and window manager for the whole run.
const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
  { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
const display = await new Promise((done) => {
  let text = '';
  xvfb.stdio[3].on('data', (d) => { text += d; if (text.includes('\n')) done(`:${text.trim()}`); });
});
const wm = spawn('openbox', [], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });

// The service runs throughout, so both sides find it already answering.
const service = spawn('node', ['src/index.js'], {
  cwd: join(root, 'backend/services/native-backend'), stdio: ['ignore', 'pipe', 'inherit'],
  env: { ...process.env, PORT: '4446' },
});
let serviceLog = '';
service.stdout.setEncoding('utf8').on('data', (d) => { serviceLog += d; });
await sleep(1500);

function treeRssKiB(pid) {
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
  let total = 0;
  for (const p of tree) {
    if (p === service.pid) continue;
    try {
      const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${p}/status`, 'utf8'));
      if (m) total += Number(m[1]);
    } catch { /* gone */ }
  }
  return total;
}

// Epoch milliseconds now, on the same clock as the pages' performance.timeOrigin.
const epochNow = () => performance.timeOrigin + performance.now();

const MOUNT_PROBE = "console.log('[Bench] mounted ' + (performance.timeOrigin + " +
  "performance.getEntriesByName('app-mounted')[0].startTime))";

// Asks the shell's page for its mount time once it has booted; its console reaches the service log.
async function askShellPage(log) {
  if (!log().includes('[Automation] Ready.')) return;
  try {
    await fetch('http://127.0.0.1:9876/automation/execute', {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ command: 'eval', args: { script: MOUNT_PROBE } }),
    });
  } catch { /* not answering yet */ }
}

// Launches the program and returns the milliseconds from launch to the page's mount, and the memory then.
// `shell`: the page is asked for its mount time (else it prints it itself). `end` stops it: SIGKILL, or
// SIGTERM for a shell that has to stop the service it started.
async function launch(cmd, args, { shell = false, end = 'SIGKILL', memory = true } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'quorvel-bench-home-'));
  const launched = epochNow();
  const child = spawn(cmd, args, {
    cwd: root, stdio: ['ignore', 'pipe', 'ignore'],
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
      DISPLAY: display, WEBKIT_DISABLE_DMABUF_RENDERER: '1', PORT: '4446' },
  });
  let out = '';
  child.stdout.setEncoding('utf8').on('data', (d) => { out += d; });
  const logFrom = serviceLog.length;
  // A service the shell started writes into the shell's own output.
  const log = () => out + serviceLog.slice(logFrom);
  const deadline = Date.now() + 60000;
  const reported = shell ? /\[Bench\] mounted (\d+(?:\.\d+)?)/ : /^mounted (\d+(?:\.\d+)?)$/m;
  let mounted;
  let asked = 0;
  while (!(mounted = reported.exec(log()))) {
    if (Date.now() > deadline) throw new Error(`${cmd} did not come up`);
    if (shell && Date.now() - asked > 200) {
      asked = Date.now();
      await askShellPage(log);
    }
    await sleep(10);
  }
  const ms = Number(mounted[1]) - launched;
  let rss = 0;
  if (memory) {
    await sleep(1000);
    rss = treeRssKiB(child.pid);
  }
  child.kill(end);
  await new Promise((r) => child.on('exit', r));
  rmSync(home, { recursive: true, force: true });
  return { ms, rss };
}

const portAnswers = (port) => new Promise((done) => {
  const socket = connect(port, '127.0.0.1');
  socket.once('connect', () => { socket.destroy(); done(true); });
  socket.once('error', () => done(false));
});

async function untilPortFree(port) {
  while (await portAnswers(port)) await sleep(50);
}

const shellRuns = [];
const bareRuns = [];
for (let i = 0; i < runs; i++) {
  bareRuns.push(await launch(bareBinary, [pageUrl]));
  shellRuns.push(await launch(shellBinary, [], { shell: true }));
}

// The shell starting the service itself: nothing else on the port, and each run stops what it started.
service.kill('SIGKILL');
await untilPortFree(4446);
const startingRuns = [];
for (let i = 0; i < runs; i++) {
  startingRuns.push(await launch(shellBinary, [], { shell: true, end: 'SIGTERM', memory: false }));
  await untilPortFree(4446);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const shellMs = median(shellRuns.map((r) => r.ms));
const bareMs = median(bareRuns.map((r) => r.ms));
const startingMs = median(startingRuns.map((r) => r.ms));
const shellRss = median(shellRuns.map((r) => r.rss)) / 1024;
const bareRss = median(bareRuns.map((r) => r.rss)) / 1024;
console.log(`runs: ${runs} each, alternating`);
console.log(`start-up to mounted page, service already running: shell ${shellMs.toFixed(0)} ms   bare window ${bareMs.toFixed(0)} ms   ratio ${(shellMs / bareMs).toFixed(2)}`);
console.log(`start-up to mounted page, service started by the shell: shell ${startingMs.toFixed(0)} ms   ratio ${(startingMs / bareMs).toFixed(2)} to the bare window`);
console.log(`memory    shell ${shellRss.toFixed(0)} MiB  bare window ${bareRss.toFixed(0)} MiB  ratio ${(shellRss / bareRss).toFixed(2)}`);

wm.kill('SIGKILL');
xvfb.kill('SIGKILL');
server.close();
rmSync(bareBinary, { force: true });
process.exit(0);
