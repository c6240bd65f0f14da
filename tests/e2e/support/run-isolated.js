// Runs the suites in a network namespace of their own when we can, so the fixed ports (4446, 9876) of the
// shell under test never meet another copy of the application running on this machine.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const testsDir = path.join(here, '..', 'tests');
const runner = ['--test', '--test-concurrency=1', testsDir];

function canIsolate() {
  if (process.env.QUORVEL_E2E_ISOLATED || process.env.QUORVEL_E2E_SHARED_NETWORK) return false;
  const probe = spawnSync('unshare', ['--net', '--', 'ip', 'link', 'set', 'lo', 'up'], { stdio: 'ignore' });
  return probe.status === 0;
}

let result;
if (canIsolate()) {
  const script = `ip link set lo up && exec "${process.execPath}" ${runner.map((a) => `"${a}"`).join(' ')}`;
  result = spawnSync('unshare', ['--net', '--', 'sh', '-c', script], {
    stdio: 'inherit',
    env: { ...process.env, QUORVEL_E2E_ISOLATED: '1' },
  });
} else {
  console.log('[e2e] running in the shared network namespace');
  result = spawnSync(process.execPath, runner, { stdio: 'inherit' });
}
process.exit(result.status ?? 1);
