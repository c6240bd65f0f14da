// A read-only query with a row cap and a time limit (see sqlite-select-child.js).
// Each query gets a fresh process; one spare is kept started so that a query need not
// wait for a process to boot. The time limit counts from the moment the child starts the
// query: a process that is slow to boot on a busy machine takes nothing from it.
import { fork } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { HttpError } from './paths.js';

const CHILD = fileURLToPath(new URL('./sqlite-select-child.js', import.meta.url));

let spare = null;

function startChild() {
  const child = fork(CHILD, [], { execArgv: [], stdio: ['ignore', 'ignore', 'inherit', 'ipc'], serialization: 'advanced' });
  child.on('error', () => {});
  return child;
}

function takeChild() {
  const child = spare && spare.exitCode === null && spare.connected ? spare : startChild();
  spare = startChild();
  // The spare must not keep the service alive on its own.
  spare.unref();
  spare.channel?.unref();
  return child;
}

export function runSelect(file, sql, { maxRows, timeoutMs }) {
  return new Promise((resolve, reject) => {
    const child = takeChild();
    child.ref();
    child.channel?.ref();
    let done = false;
    let timer = null;
    const finish = (fn) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      fn();
    };
    child.on('message', (msg) => {
      if (msg.started) {
        timer = setTimeout(() => {
          child.kill('SIGKILL');
          finish(() => reject(new HttpError(408, `Query stopped after ${timeoutMs} ms`)));
        }, timeoutMs);
        return;
      }
      finish(() => (msg.error ? reject(new HttpError(msg.status || 400, msg.error)) : resolve(msg)));
    });
    child.once('error', (err) => finish(() => reject(err)));
    child.once('exit', (code) => finish(() => reject(new Error(`query process exited with ${code}`))));
    child.send({ file, sql, maxRows });
  });
}
