// Start-up when the service is already there, when it cannot be found, and when the automation port is taken.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, processGone, sleep, until, DEADLINE_MS, STARTUP_MS, TEST_MS } from '../support/shell.js';

function listen(port) {
  return new Promise((resolve, reject) => {
    const server = net.createServer((socket) => socket.destroy());
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

test('a service already on 4446 is used as it is, and an invalid PORT means 4446', { timeout: TEST_MS }, async () => {
  const service = await listen(4446);
  const shell = await ShellRun.start({ env: { PORT: '80a' } });
  try {
    await shell.stdout.waitFor('[Automation] Plugin initialized - HTTP server starting on port 9876', STARTUP_MS);
    assert.equal(shell.stdout.lines[0], 'Backend already running on port 4446');
    assert.ok(!shell.stdout.has('Starting native backend'));
    assert.equal(shell.serviceChildPid(), null, 'no child is started');

    const id = await shell.mainWindowId();
    shell.xdotool('windowactivate', '--sync', id);
    shell.xdotool('key', '--clearmodifiers', 'alt+F4');
    const { code } = await shell.exitStatus();
    assert.equal(code, 0);
    assert.ok(!shell.stdout.has('Stopping backend...'), 'nothing to stop');
    assert.ok(service.listening, 'the service that was already running keeps running');
  } finally {
    await shell.stop();
    service.close();
  }
});

test('without a service folder and with 9876 taken the window still opens', { timeout: TEST_MS }, async () => {
  const elsewhere = mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-cwd-'));
  const squatter = await listen(9876);
  const shell = await ShellRun.start({ cwd: elsewhere, env: { PORT: undefined } });
  try {
    await shell.stderr.waitFor('Warning: Backend not found. Please ensure native-backend is installed.', STARTUP_MS);
    assert.deepEqual(shell.stdout.lines.slice(0, 1), ['Starting native backend on port 4446...']);
    await shell.stderr.waitFor(/^\[Automation\] Failed to start server on 127\.0\.0\.1:9876: \S/, STARTUP_MS);
    await shell.stdout.waitFor('[Automation] Plugin initialized - HTTP server starting on port 9876');
    await shell.mainWindowId();
    await sleep(500);
    assert.equal(shell.proc.exitCode, null, 'the application runs on without automation');
    assert.ok(!shell.stdout.has('[Automation] HTTP server listening'));
  } finally {
    await shell.stop();
    squatter.close();
    rmSync(elsewhere, { recursive: true, force: true });
  }
});

test('Quit (Ctrl+Q) destroys main, so the service is stopped and reaped', { timeout: TEST_MS }, async () => {
  const shell = await ShellRun.start({ env: { PORT: undefined } });
  try {
    await shell.stdout.waitFor('Backend ready on port 4446', STARTUP_MS);
    const servicePid = shell.serviceChildPid();
    assert.ok(servicePid);
    // The service answers before the window exists; the menu with its Quit key comes with the set-up
    // hook, which prints this line on the main thread just before it builds the menu.
    await shell.stdout.waitFor('[Automation] Plugin initialized', STARTUP_MS);
    await shell.press('ctrl+q');
    await shell.stdout.waitFor('Stopping backend...', DEADLINE_MS);
    const { code } = await shell.exitStatus();
    assert.equal(code, 0);
    assert.ok(await until(() => processGone(servicePid), DEADLINE_MS), 'the service child is gone');
  } finally {
    await shell.stop();
  }
});
