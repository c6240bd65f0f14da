// The user's shell and the environment the service starts terminals with.
import fs from 'node:fs';
import path from 'node:path';

const FALLBACK_SHELLS = ['/bin/bash', '/bin/sh'];

function isExecutable(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

// $SHELL when it names an executable by absolute path, else bash, else sh.
export function userShell(env = process.env) {
  const candidates = [env.SHELL, ...FALLBACK_SHELLS];
  return candidates.find((s) => typeof s === 'string' && path.isAbsolute(s) && isExecutable(s)) || '/bin/sh';
}

// The service's environment without the marks of an enclosing tmux, so that our tmux never
// mistakes itself for a nested client and shells never see another server's socket.
export function terminalEnv(env = process.env) {
  const out = { ...env, TERM: 'xterm-256color' };
  delete out.TMUX;
  delete out.TMUX_PANE;
  return out;
}
