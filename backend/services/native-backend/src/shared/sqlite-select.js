// A read-only query with a row cap and a time limit (see sqlite-select-child.js).
// Each query gets a fresh process; one spare is kept started so that a query need not
// wait for a process to boot. The time limit counts from the moment the query is handed over.
import { fork } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { HttpError } from './paths.js';

const CHILD = fileURLToPath(new URL('./sqlite-select-child.js', import.meta.url));

let spare = null;

function startChild() {
  const child = fork(CHILD, [], { execArgv: [], stdio: ['ignore', 'ignore', 'inherit', 'ipc'], serialization: 'advanced' });
  child.on('error', () => {});
  // Settles once the process can take a query (false when it ended before); a busy machine may
  // take seconds to start it, which is no part of the query's time.
  child.ready = new Promise((resolve) => {
    child.once('message', (msg) => resolve(msg?.ready === true));
    child.once('exit', () => resolve(false));
    child.once('error', () => resolve(false));
  });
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

export async function runSelect(file, sql, { maxRows, timeoutMs }) {
  const child = takeChild();
  child.ref();
  child.channel?.ref();
  if (!(await child.ready)) throw new Error('query process ended before it could run the query');
  return new Promise((resolve, reject) => {
    let done = false;
    const finish = (fn) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      fn();
    };
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      finish(() => reject(new HttpError(408, `Query stopped after ${timeoutMs} ms`)));
    }, timeoutMs);
    child.once('message', (msg) =>
      finish(() => (msg.error ? reject(new HttpError(msg.status || 400, msg.error)) : resolve(msg))),
    );
    child.once('error', (err) => finish(() => reject(err)));
    child.once('exit', (code) => finish(() => reject(new Error(`query process exited with ${code}`))));
    child.send({ file, sql, maxRows });
  });
}
