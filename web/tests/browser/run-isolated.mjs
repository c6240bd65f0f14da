// Runs the browser test files. Every file starts the service on its fixed port 4446, so where the machine
// allows it each file gets a network namespace of its own and several run side by side
// (QUORVEL_BROWSER_JOBS at a time); otherwise they run in one vitest run, one after another.
// Arguments pick files by part of their name.
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { canIsolate, jobCount, runFilesIsolated } from '../../../scripts/isolated-runs.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = join(here, '..', '..');
const vitest = join(webDir, 'node_modules', 'vitest', 'vitest.mjs');
const only = process.argv.slice(2);
const files = readdirSync(here)
  .filter((name) => name.endsWith('.browser.test.ts'))
  .filter((name) => only.length === 0 || only.some((wanted) => name.includes(wanted)))
  .sort()
  .map((name) => relative(webDir, join(here, name)));

if (!canIsolate()) {
  console.log('[browser] running in the shared network namespace, one file at a time');
  const result = spawnSync(process.execPath, [vitest, 'run', '--project', 'browser', ...files], {
    cwd: webDir,
    stdio: 'inherit',
  });
  process.exit(result.status ?? 1);
}
await runFilesIsolated('browser', files, (file) => [process.execPath, vitest, 'run', '--project', 'browser', file], {
  jobs: jobCount(process.env.QUORVEL_BROWSER_JOBS),
  cwd: webDir,
});
