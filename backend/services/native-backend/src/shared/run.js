// Runs a program from an argument vector (never through a shell) and collects its output.
import { spawn } from 'node:child_process';

export function run(command, args, { cwd, env, input, timeoutMs = 120000, maxBuffer = 64 * 1024 * 1024 } = {}) {
  return new Promise((resolve) => {
    let stdout = '';
    let stderr = '';
    let size = 0;
    let settled = false;
    const child = spawn(command, args, {
      cwd,
      env: env || process.env,
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    const finish = (result) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      resolve(result);
    };
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      finish({ code: -1, stdout, stderr: stderr + `\n${command} timed out`, timedOut: true });
    }, timeoutMs);
    const collect = (which) => (chunk) => {
      size += chunk.length;
      if (size > maxBuffer) {
        child.kill('SIGKILL');
        return;
      }
      if (which === 'out') stdout += chunk;
      else stderr += chunk;
    };
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', collect('out'));
    child.stderr.on('data', collect('err'));
    child.on('error', (err) => finish({ code: -1, stdout, stderr: err.message }));
    child.on('close', (code) => finish({ code: code ?? -1, stdout, stderr }));
    // A program may end without reading all of its input (git commit refused by a pre-commit hook
    // never reads the message): the write then fails with EPIPE, and its exit code tells the outcome.
    // Without this listener that error would end the whole service.
    child.stdin.on('error', () => {});
    if (input !== undefined) child.stdin.end(input);
    else child.stdin.end();
  });
}
