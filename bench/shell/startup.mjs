// Start-up and memory of the shell against a bare WebKitGTK window loading the same page, side by side.
// Both are timed from launch until the page has mounted: its "app-mounted" mark, read from the page's own
// clock (the bare window reports it itself; the shell's page is asked through the automation server once
// it has booted). Two figures for the shell: with the service already running (the shell's own cost), and
// starting the service itself (the readiness wait included). Memory: resident set of the program and its
// web processes (the service excluded) once the page is up.
// Usage: node bench/shell/startup.mjs [runs]   (after the native build and `cd web && npm run build`)
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { runIsolated, serveBuiltPage, answers } from '../page/page-run.mjs';
import {
  compileBareWindow, inShellPage, launch, logLine, median, processTree, requireBuilt, root, rssKiB,
  shellBinary, sleep, startDisplay,
} from './shell-bench.mjs';

const runs = Number(process.argv[2] ?? 5);
// Own network namespace, so the fixed ports never meet another running copy of the application.
runIsolated(import.meta.url, [runs]);
requireBuilt();

const bare = compileBareWindow();
const page = await serveBuiltPage();
const x = await startDisplay();

// The service runs throughout the first part, so both sides find it already answering.
const service = spawn(process.execPath, ['src/index.js'], {
  cwd: join(root, 'backend/services/native-backend'), stdio: ['ignore', 'pipe', 'inherit'],
  env: { ...process.env, PORT: '4446' },
});
let serviceLog = '';
service.stdout.setEncoding('utf8').on('data', (d) => (serviceLog += d));
while (!(await answers(4446))) await sleep(50);

const MOUNT = `while (!performance.getEntriesByName('app-mounted').length) await new Promise((r) => setTimeout(r, 10));
  return performance.timeOrigin + performance.getEntriesByName('app-mounted')[0].startTime;`;

// Milliseconds from launch to the page's mount, and the memory a second later.
async function timeToMount(cmd, args, { shell = false, end = 'SIGKILL', memory = true } = {}) {
  const run = launch(cmd, args, { display: x.display, serviceLog: () => serviceLog });
  try {
    const mounted = shell ? await inShellPage(run, MOUNT, 60_000) : Number((await logLine(run, /^mounted (\d+(?:\.\d+)?)$/m, 60_000))[1]);
    const ms = mounted - run.launched;
    let rss = 0;
    if (memory) {
      await sleep(1000);
      rss = rssKiB(processTree(run.child.pid, [service.pid]));
    }
    return { ms, rss };
  } finally {
    await run.end(end);
  }
}

const shellRuns = [];
const bareRuns = [];
for (let i = 0; i < runs; i++) {
  bareRuns.push(await timeToMount(bare.binary, [`${page.origin}/index.html`]));
  shellRuns.push(await timeToMount(shellBinary, [], { shell: true }));
}

// The shell starting the service itself: nothing else on the port, and each run stops what it started.
service.kill('SIGKILL');
while (await answers(4446)) await sleep(50);
const startingRuns = [];
for (let i = 0; i < runs; i++) {
  startingRuns.push(await timeToMount(shellBinary, [], { shell: true, end: 'SIGTERM', memory: false }));
  while (await answers(4446)) await sleep(50);
}

const shellMs = median(shellRuns.map((r) => r.ms));
const bareMs = median(bareRuns.map((r) => r.ms));
const startingMs = median(startingRuns.map((r) => r.ms));
const shellRss = median(shellRuns.map((r) => r.rss)) / 1024;
const bareRss = median(bareRuns.map((r) => r.rss)) / 1024;
console.log(`runs: ${runs} each, alternating`);
console.log(`start-up to mounted page, service already running: shell ${shellMs.toFixed(0)} ms   bare window ${bareMs.toFixed(0)} ms   ratio ${(shellMs / bareMs).toFixed(2)}`);
console.log(`start-up to mounted page, service started by the shell: shell ${startingMs.toFixed(0)} ms   ratio ${(startingMs / bareMs).toFixed(2)} to the bare window`);
console.log(`memory    shell ${shellRss.toFixed(0)} MiB  bare window ${bareRss.toFixed(0)} MiB  ratio ${(shellRss / bareRss).toFixed(2)}`);

x.stop();
page.close();
bare.remove();
process.exit(0);
