// Runs the end-to-end files. The shell under test binds the fixed ports 4446 and 9876, so where the machine
// allows it each file gets a network namespace of its own and several run side by side
// (QUORVEL_E2E_JOBS at a time); otherwise they run one at a time. Arguments pick files by part of their name.
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { canIsolate, jobCount, runFilesIsolated } from '../../../scripts/isolated-runs.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const testsDir = path.join(here, '..', 'tests');
const only = process.argv.slice(2);
const files = readdirSync(testsDir)
  .filter((name) => name.endsWith('.test.js'))
  .filter((name) => only.length === 0 || only.some((wanted) => name.includes(wanted)))
  .sort()
  .map((name) => path.join('tests', name));
const runner = (file) => [process.execPath, '--test', '--test-concurrency=1', file];

if (process.env.QUORVEL_E2E_ISOLATED || process.env.QUORVEL_E2E_SHARED_NETWORK || !canIsolate()) {
  console.log('[e2e] running in the shared network namespace, one file at a time');
  const result = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...files], { cwd: path.join(here, '..'), stdio: 'inherit' });
  process.exit(result.status ?? 1);
}
await runFilesIsolated('e2e', files, runner, {
  jobs: jobCount(process.env.QUORVEL_E2E_JOBS),
  cwd: path.join(here, '..'),
  env: { ...process.env, QUORVEL_E2E_ISOLATED: '1' },
});
