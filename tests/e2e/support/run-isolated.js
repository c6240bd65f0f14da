// Runs the end-to-end files, each in a network namespace of its own when we can, so the fixed ports (4446,
// 9876) of the shell under test never meet another copy of the application — on this machine or in the
// next file. Isolated files run side by side (QUORVEL_E2E_JOBS at a time, default half the cores, at most
// 3); each file's output is printed whole when it ends. Without namespaces the files run one at a time.
import { spawn, spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const testsDir = path.join(here, '..', 'tests');
const only = process.argv.slice(2);
const files = readdirSync(testsDir)
  .filter((name) => name.endsWith('.test.js'))
  .filter((name) => only.length === 0 || only.some((wanted) => name.includes(wanted)))
  .sort()
  .map((name) => path.join(testsDir, name));

function canIsolate() {
  if (process.env.QUORVEL_E2E_ISOLATED || process.env.QUORVEL_E2E_SHARED_NETWORK) return false;
  const probe = spawnSync('unshare', ['--net', '--', 'ip', 'link', 'set', 'lo', 'up'], { stdio: 'ignore' });
  return probe.status === 0;
}

const quote = (text) => `'${text.replaceAll("'", "'\\''")}'`;

function runFile(file, isolated) {
  const args = ['--test', '--test-concurrency=1', file];
  const [command, commandArgs] = isolated
    ? ['unshare', ['--net', '--', 'sh', '-c', `ip link set lo up && exec ${[process.execPath, ...args].map(quote).join(' ')}`]]
    : [process.execPath, args];
  return new Promise((done) => {
    const started = Date.now();
    const child = spawn(command, commandArgs, {
      env: { ...process.env, QUORVEL_E2E_ISOLATED: isolated ? '1' : '' },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const output = [];
    child.stdout.on('data', (chunk) => output.push(chunk));
    child.stderr.on('data', (chunk) => output.push(chunk));
    child.on('close', (code, signal) => {
      const name = path.basename(file);
      process.stdout.write(`\n### ${name}\n${Buffer.concat(output).toString()}`);
      const seconds = ((Date.now() - started) / 1000).toFixed(0);
      console.log(`### ${name}: ${code === 0 ? 'ok' : `FAILED (${signal ?? code})`} in ${seconds} s`);
      done(code === 0);
    });
  });
}

const isolated = canIsolate();
if (!isolated) console.log('[e2e] running in the shared network namespace, one file at a time');
const jobs = isolated ? Number(process.env.QUORVEL_E2E_JOBS) || Math.min(3, Math.max(1, Math.floor(availableParallelism() / 2))) : 1;

const failed = [];
const queue = [...files];
await Promise.all(
  Array.from({ length: Math.min(jobs, queue.length) }, async () => {
    for (let file = queue.shift(); file; file = queue.shift()) {
      if (!(await runFile(file, isolated))) failed.push(path.basename(file));
    }
  }),
);
console.log(failed.length ? `[e2e] failed: ${failed.join(', ')}` : `[e2e] all ${files.length} files passed`);
process.exit(failed.length ? 1 : 0);
