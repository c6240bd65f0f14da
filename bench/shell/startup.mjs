// Start-up and memory of the shell against a bare WebKitGTK window loading the same page, side by side.
// Shell: launch until the automation server answers and the page has booted ("[Automation] Ready." in the
// service log). Floor: launch until the bare window's page has finished loading. Memory: resident set of the
// program and its web processes (the service excluded) once the page is up.
// Usage: node bench/shell/startup.mjs [runs]   (after the native build and `cd web && npm run build`)
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, readFileSync, readdirSync, statSync, mkdtempSync, rmSync } from 'node:fs';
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

async function launch(cmd, args, cwd, ready) {
  const home = mkdtempSync(join(tmpdir(), 'quorvel-bench-home-'));
  const started = process.hrtime.bigint();
  const child = spawn(cmd, args, {
    cwd, stdio: ['ignore', 'pipe', 'ignore'],
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
      DISPLAY: display, WEBKIT_DISABLE_DMABUF_RENDERER: '1', PORT: '4446' },
  });
  let out = '';
  child.stdout.setEncoding('utf8').on('data', (d) => { out += d; });
  const logFrom = serviceLog.length;
  const deadline = Date.now() + 60000;
  while (!(await ready(() => out, () => serviceLog.slice(logFrom)))) {
    if (Date.now() > deadline) throw new Error(`${cmd} did not come up`);
    await sleep(10);
  }
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  await sleep(1000);
  const rss = treeRssKiB(child.pid);
  child.kill('SIGKILL');
  await new Promise((r) => child.on('exit', r));
  rmSync(home, { recursive: true, force: true });
  return { ms, rss };
}

async function healthAnswers() {
  try {
    return (await fetch('http://127.0.0.1:9876/automation/health')).ok;
  } catch {
    return false;
  }
}

const shellReady = async (out, log) =>
  log().includes('[Automation] Ready.') && out().includes('[Automation] HTTP server listening') && healthAnswers();
const bareReady = async (out) => out().includes('loaded');

const shellRuns = [];
const bareRuns = [];
for (let i = 0; i < runs; i++) {
  bareRuns.push(await launch(bareBinary, [pageUrl], root, bareReady));
  shellRuns.push(await launch(shellBinary, [], root, shellReady));
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const shellMs = median(shellRuns.map((r) => r.ms));
const bareMs = median(bareRuns.map((r) => r.ms));
const shellRss = median(shellRuns.map((r) => r.rss)) / 1024;
const bareRss = median(bareRuns.map((r) => r.rss)) / 1024;
console.log(`runs: ${runs} each, alternating`);
console.log(`start-up  shell ${shellMs.toFixed(0)} ms   bare window ${bareMs.toFixed(0)} ms   ratio ${(shellMs / bareMs).toFixed(2)}`);
console.log(`memory    shell ${shellRss.toFixed(0)} MiB  bare window ${bareRss.toFixed(0)} MiB  ratio ${(shellRss / bareRss).toFixed(2)}`);

service.kill('SIGKILL');
wm.kill('SIGKILL');
xvfb.kill('SIGKILL');
server.close();
rmSync(bareBinary, { force: true });
process.exit(0);
