// Terminal processes on a pseudo-terminal: a tmux client attached to one of our sessions, or a
// plain shell. Output is paused while the socket it goes to has too much queued.
import pty from 'node-pty';
import { tmuxArgs } from './tmux.js';
import { terminalEnv, userShell } from './shell.js';

const MAX_SIZE = 1000;
// Output is paused above HIGH queued bytes and resumed below LOW.
const HIGH_WATER = 4 * 1024 * 1024;
const LOW_WATER = 1024 * 1024;

export function isTerminalSize(n) {
  return Number.isInteger(n) && n >= 1 && n <= MAX_SIZE;
}

function options({ cols, rows, cwd }) {
  return { name: 'xterm-256color', cols, rows, cwd, env: terminalEnv() };
}

export function spawnTmuxClient(id, size) {
  return pty.spawn('tmux', tmuxArgs('attach-session', '-t', `=${id}`), options(size));
}

// Sizes a tmux client and makes it its session's latest client, so that the window ("window-size
// latest") takes the size of the page that is in use. A tmux client tells its server its size, and
// becomes the latest, on SIGWINCH; the kernel sends that only when the size changes, so a client whose
// page is in use again at the same size is signalled here.
export function resizeTmuxClient(proc, cols, rows) {
  proc.resize(cols, rows);
  try {
    process.kill(proc.pid, 'SIGWINCH');
  } catch {
    // the client has just ended
  }
}

export function spawnShell(size) {
  return pty.spawn(userShell(), ['-l'], options(size));
}

// Sends the process's output to the socket as the frames `toFrames` makes of each chunk.
export function forwardOutput(proc, socket, toFrames) {
  let paused = false;
  const drained = () => {
    if (paused && socket.bufferedAmount < LOW_WATER) {
      paused = false;
      proc.resume();
    }
  };
  return proc.onData((chunk) => {
    if (socket.readyState !== socket.OPEN) return;
    for (const frame of toFrames(chunk)) socket.send(frame, drained);
    if (!paused && socket.bufferedAmount > HIGH_WATER) {
      paused = true;
      proc.pause();
    }
  });
}
