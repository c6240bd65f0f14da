// Tells the desktop shell that started the service that the port is taken: one byte on the descriptor it
// named in QUORVEL_READY_FD, which is then closed, so that none of the service's own children inherits
// it. The shell's readiness wait then probes at once instead of after its next pause. Without the
// variable (the service started by hand or by a test) there is nothing to tell.
import { closeSync, writeSync } from 'node:fs';

export function tellReady(env = process.env) {
  const text = env.QUORVEL_READY_FD;
  delete env.QUORVEL_READY_FD;
  if (!/^\d+$/.test(text ?? '')) return;
  const fd = Number(text);
  if (fd <= 2) return;
  try {
    writeSync(fd, '\n');
  } catch {
    // The shell stopped waiting or the descriptor is not ours: the probes find the port all the same.
  }
  try {
    closeSync(fd);
  } catch {
    // Already closed.
  }
}
