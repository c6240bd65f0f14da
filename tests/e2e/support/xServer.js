// A fresh X server on a display number it picks itself, for the end-to-end runs and the shell benchmarks.
// Several servers starting at once now and then fail to compile their keymap ("XKB: Failed to compile
// keymap") and end before naming a display; such a server is started again, twice at most.
import { spawn } from 'node:child_process';

export async function startXServer({ onRetry = () => {} } = {}, attempt = 1) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let said = '';
  xvfb.stderr.setEncoding('utf8').on('data', (d) => (said += d));
  const display = await new Promise((resolve) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.on('exit', (code) => resolve({ code }));
  });
  if (typeof display === 'string') return { xvfb, display };
  const why = `Xvfb exited with ${display.code}: ${said.trim().slice(-300)}`;
  if (attempt < 3) {
    onRetry(why);
    return startXServer({ onRetry }, attempt + 1);
  }
  throw new Error(why);
}
