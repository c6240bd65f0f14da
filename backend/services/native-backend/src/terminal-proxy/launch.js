// Starts the terminal proxy in a process of its own and answers its token questions: only the
// service knows the tokens it handed out through POST /terminal/token.
import { fork } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const MAIN = path.join(path.dirname(fileURLToPath(import.meta.url)), 'main.js');
const STOP_TIMEOUT_MS = 3000;

export function startTerminalProxy({ tokens }) {
  const child = fork(MAIN, [], { stdio: 'inherit' });
  const running = () => child.exitCode === null && child.signalCode === null;
  child.on('message', (msg) => {
    if (!msg || msg.type !== 'token-check' || !Number.isInteger(msg.id)) return;
    const valid = typeof msg.token === 'string' && tokens.isValid(msg.token);
    if (child.connected) child.send({ type: 'token-result', id: msg.id, valid });
  });
  child.on('error', (err) => console.error(`Terminal proxy failed: ${err.message}`));
  return {
    async stop() {
      if (!running()) return;
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), STOP_TIMEOUT_MS);
      await exited;
      clearTimeout(timer);
    },
  };
}
