// Workspace service benchmark, run by hand: node bench/service/service-bench.mjs
// Prints, side by side in one run:
//   - the database round trip (POST /db/query) against a bare echo on the same server framework
//     (fastify), and against one on node:http as it comes;
//   - the tree listing of a folder with 100,000 files (GET /files/{p}/tree) against `find`.
// Each figure is a ratio of medians measured on this machine in this run, never a bare time.
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
// The service is started as its tests start it: a child on a free port with a temporary HOME.
import { freePort, waitForPort, startService } from '../../backend/services/native-backend/tests/helpers/server.js';

const ROUND_TRIPS = Number(process.env.BENCH_ROUND_TRIPS || 2000);
const TREE_FILES = Number(process.env.BENCH_TREE_FILES || 100000);
const TREE_RUNS = Number(process.env.BENCH_TREE_RUNS || 15);

const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });

function post(port, p, body) {
  const payload = JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: '127.0.0.1', port, path: p, method: 'POST', agent, headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(payload) } },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => (res.statusCode === 200 ? resolve(Buffer.concat(chunks)) : reject(new Error(`${p}: ${res.statusCode}`))));
      },
    );
    req.on('error', reject);
    req.end(payload);
  });
}

function get(port, p) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: p, agent }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => (res.statusCode === 200 ? resolve(Buffer.concat(chunks)) : reject(new Error(`${p}: ${res.statusCode}`))));
    }).on('error', reject);
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function timeEach(n, fn) {
  const times = [];
  for (let i = 0; i < n; i++) {
    const t0 = process.hrtime.bigint();
    await fn(i);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return times;
}

// Bare echoes, each in a process of its own like the service: they read the JSON body and answer it
// back. One on the service's framework with its defaults, one on node:http, as small as a server gets.
const serviceFramework = fileURLToPath(new URL('../../backend/services/native-backend/node_modules/fastify', import.meta.url));
const ECHO_SOURCES = {
  framework: `
const app = require(${JSON.stringify(serviceFramework)})({ logger: false });
app.post('/db/query', async (req) => req.body);
app.listen({ port: Number(process.argv[1]), host: '127.0.0.1' });
`,
  nodeHttp: `
require('node:http').createServer((req, res) => {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(Buffer.concat(chunks));
  });
}).listen(Number(process.argv[1]), '127.0.0.1');
`,
};

async function startEcho(source) {
  const port = await freePort();
  const child = spawn(process.execPath, ['-e', source, String(port)], { stdio: ['ignore', 'ignore', 'inherit'] });
  await waitForPort(port, child);
  return { port, child };
}

function makeTree(root, count) {
  const perDir = 100;
  for (let d = 0; d * perDir < count; d++) {
    const dir = path.join(root, `d${String(Math.floor(d / 100)).padStart(2, '0')}`, `s${d}`);
    fs.mkdirSync(dir, { recursive: true });
    for (let f = 0; f < perDir && d * perDir + f < count; f++) fs.writeFileSync(path.join(dir, `f${f}.txt`), '');
  }
}

function runFind(dir) {
  return new Promise((resolve, reject) => {
    execFile('find', [dir], { maxBuffer: 1024 * 1024 * 1024 }, (err, stdout) => (err ? reject(err) : resolve(stdout)));
  });
}

async function main() {
  const svc = await startService();
  const { port, home } = svc;
  const echoes = [];
  try {
    const framework = await startEcho(ECHO_SOURCES.framework);
    const nodeHttp = await startEcho(ECHO_SOURCES.nodeHttp);
    echoes.push(framework, nodeHttp);

    // Database round trip: one keyed read of the settings table, as the page does most.
    await post(port, '/db/execute', {
      sql: 'INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, ?)',
      params: ['theme', '"dark"', new Date().toISOString()],
    });
    const body = { sql: 'SELECT value FROM settings WHERE key = ?', params: ['theme'] };
    const targets = [port, framework.port, nodeHttp.port];
    const warm = Math.min(200, ROUND_TRIPS);
    for (const p of targets) await timeEach(warm, () => post(p, '/db/query', body));
    // Interleave them so that all see the same machine load.
    const times = targets.map(() => []);
    for (let i = 0; i < ROUND_TRIPS; i++) {
      for (const [k, p] of targets.entries()) times[k].push(...(await timeEach(1, () => post(p, '/db/query', body))));
    }
    const [dbMedian, frameworkMedian, nodeHttpMedian] = times.map(median);

    // Tree listing of a folder with TREE_FILES files.
    const project = path.join(home, 'Quorvel', 'bench');
    makeTree(project, TREE_FILES);
    const listed = JSON.parse(await get(port, '/files/bench/tree?showHidden=true'));
    const found = (await runFind(project)).split('\n').filter(Boolean).length - 1; // minus the folder itself
    if (listed.entries.length !== found) throw new Error(`tree lists ${listed.entries.length} entries, find ${found}`);
    const treeTimes = [];
    const findTimes = [];
    for (let i = 0; i < TREE_RUNS; i++) {
      treeTimes.push(...(await timeEach(1, () => get(port, '/files/bench/tree?showHidden=true'))));
      findTimes.push(...(await timeEach(1, () => runFind(project))));
    }
    const treeRatio = median(treeTimes) / median(findTimes);

    console.log('workspace service benchmark (ratios of medians, lower is better)');
    console.log(`  db round trip / bare echo on the same framework:  ${(dbMedian / frameworkMedian).toFixed(2)}x  (${ROUND_TRIPS} requests each)`);
    console.log(`  db round trip / bare node:http echo:  ${(dbMedian / nodeHttpMedian).toFixed(2)}x`);
    console.log(`  tree of ${TREE_FILES} files (${found} entries) / find:  ${treeRatio.toFixed(2)}x  (${TREE_RUNS} runs each)`);
  } finally {
    for (const echo of echoes) echo.child.kill('SIGTERM');
    agent.destroy();
    await svc.close();
  }
}

await main();
