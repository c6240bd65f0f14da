// Every way of ending the shell takes the service it started with it: SIGTERM, SIGINT and SIGHUP end it as
// Quit does, SIGKILL takes the child down through the parent-death signal, a signal during start-up stops
// the child it is waiting for. A service the shell did not start is never touched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import net from 'node:net';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive, until, DEADLINE_MS, STARTUP_MS, TEST_MS } from '../support/shell.js';
import { evalInPage } from '../support/http.js';

function portAnswers(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

function listen(port) {
  return new Promise((resolve, reject) => {
    const server = net.createServer((socket) => socket.destroy());
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// A shell that started the real service and has its event loop running.
async function startedShell() {
  const shell = await ShellRun.start({ env: { PORT: undefined } });
  await shell.stdout.waitFor('[Automation] HTTP server listening on http://127.0.0.1:9876', STARTUP_MS);
  const servicePid = shell.serviceChildPid();
  assert.ok(servicePid && isAlive(servicePid), 'the shell started the service');
  return { shell, servicePid };
}

async function assertServiceGone(servicePid) {
  assert.ok(await until(() => !isAlive(servicePid), DEADLINE_MS), 'no service process is left');
  assert.ok(await until(async () => !(await portAnswers(4446)), DEADLINE_MS), 'port 4446 is free');
}

const windowOpen = (shell, title) => {
  try {
    return shell.xdotool('search', '--onlyvisible', '--name', `^${title}$`).length > 0;
  } catch {
    return false;
  }
};

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  test(`${signal} ends the shell as Quit does and stops the service`, { timeout: TEST_MS }, async () => {
    const { shell, servicePid } = await startedShell();
    try {
      if (signal === 'SIGHUP') {
        // With a native window open too: both windows go.
        await shell.ready();
        await evalInPage(
          "window.__ZELVO__.core.invoke('open_native_window', { url: 'http://127.0.0.1:4446/', title: 'E2E Signal' });",
        );
        assert.ok(await until(() => windowOpen(shell, 'E2E Signal'), DEADLINE_MS), 'the native window is open');
      }
      shell.proc.kill(signal);
      await shell.stdout.waitFor('Stopping backend...', DEADLINE_MS);
      const { code, signal: killedBy } = await shell.exitStatus();
      assert.deepEqual({ code, killedBy }, { code: 0, killedBy: null });
      assert.equal(shell.stdout.lines.filter((l) => l === 'Stopping backend...').length, 1);
      await assertServiceGone(servicePid);
      assert.ok(!shell.stderr.has(/CRITICAL|Segmentation/), shell.stderr.lines.join('\n'));
    } finally {
      await shell.stop();
    }
  });
}

test('a service killed while the shell runs is started again from the page, and the shell still stops it', { timeout: TEST_MS }, async () => {
  const { shell, servicePid } = await startedShell();
  try {
    await shell.ready();
    process.kill(servicePid, 'SIGKILL');
    assert.ok(await until(() => !isAlive(servicePid), DEADLINE_MS));
    // Restarted only once its port is free, or the shell rightly finds a service running; should
    // something hold the port, the listeners say what.
    const free = await until(async () => !(await portAnswers(4446)), DEADLINE_MS);
    assert.ok(free, `port 4446 still answers after the kill:\n${execFileSync('ss', ['-ltnp'], { encoding: 'utf8' })}`);
    const from = shell.stdout.lines.length;
    await evalInPage(
      "window.__ZELVO__.core.invoke('start_backend_cmd', {}).then((r) => console.log('[E2E] restarted ' + JSON.stringify(r)), (e) => console.log('[E2E] restart failed ' + e));",
    );
    // The command answers once the shell's own readiness wait is over, with why it failed if it did.
    await shell.stdout.waitFor('[E2E] restart', STARTUP_MS, from);
    const since = shell.stdout.lines.slice(from).join('\n');
    assert.match(since, /\[E2E\] restarted null/, since);
    assert.match(since, /Backend ready on port 4446/, since);
    let restarted = null;
    assert.ok(await until(() => (restarted = shell.serviceChildPid()) !== null && restarted !== servicePid, DEADLINE_MS));
    // Started from a worker thread of the shell, the new child lives on with the shell.
    assert.ok(isAlive(restarted));

    shell.proc.kill('SIGTERM');
    await shell.stdout.waitFor('Stopping backend...', DEADLINE_MS, from);
    assert.equal((await shell.exitStatus()).code, 0);
    await assertServiceGone(restarted);
  } finally {
    await shell.stop();
  }
});

test('SIGKILL of the shell takes the service with it', { timeout: TEST_MS }, async () => {
  const { shell, servicePid } = await startedShell();
  try {
    shell.proc.kill('SIGKILL');
    await shell.exited;
    await assertServiceGone(servicePid);
  } finally {
    await shell.stop();
  }
});

test('a signal while the shell waits for its service stops that child and ends the shell', { timeout: TEST_MS }, async () => {
  // A service that never listens keeps the shell in its readiness wait.
  const cwd = mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-slow-service-'));
  mkdirSync(path.join(cwd, 'backend/services/native-backend/src'), { recursive: true });
  writeFileSync(path.join(cwd, 'backend/services/native-backend/src/index.js'), 'setInterval(() => {}, 1000);\n');
  const shell = await ShellRun.start({ cwd, env: { PORT: undefined } });
  try {
    await shell.stdout.waitFor('Waiting for backend to be ready...', STARTUP_MS);
    let childPid = null;
    await until(() => (childPid = shell.serviceChildPid()) !== null, DEADLINE_MS);
    assert.ok(childPid, 'the child was started');
    shell.proc.kill('SIGTERM');
    const { code } = await shell.exitStatus();
    assert.equal(code, 0);
    assert.equal(shell.stdout.lines.at(-1), 'Stopping backend...');
    assert.ok(!shell.stdout.has('[Automation]'), 'no window and no automation were started');
    assert.ok(await until(() => !isAlive(childPid), DEADLINE_MS), 'the child is gone');
  } finally {
    await shell.stop();
    rmSync(cwd, { recursive: true, force: true });
  }
});

test('a service that was running before the shell outlives the shell ended by a signal', { timeout: TEST_MS }, async () => {
  const service = await listen(4446);
  const shell = await ShellRun.start({ env: { PORT: undefined } });
  try {
    await shell.stdout.waitFor('[Automation] HTTP server listening on http://127.0.0.1:9876', STARTUP_MS);
    assert.equal(shell.stdout.lines[0], 'Backend already running on port 4446');
    shell.proc.kill('SIGTERM');
    const { code } = await shell.exitStatus();
    assert.equal(code, 0);
    assert.ok(!shell.stdout.has('Stopping backend...'), 'nothing to stop');
    assert.ok(service.listening && (await portAnswers(4446)), 'the service keeps running');
  } finally {
    await shell.stop();
    service.close();
  }
});
