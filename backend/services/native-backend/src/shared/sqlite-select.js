// A read-only query with a row cap and a time limit (see sqlite-select-worker.js).
import { Worker } from 'node:worker_threads';
import { HttpError } from './paths.js';

const WORKER = new URL('./sqlite-select-worker.js', import.meta.url);

export function runSelect(file, sql, { maxRows, timeoutMs }) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(WORKER, { workerData: { file, sql, maxRows } });
    let done = false;
    const finish = (fn) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      fn();
    };
    const timer = setTimeout(() => {
      finish(() => reject(new HttpError(408, `Query stopped after ${timeoutMs} ms`)));
      worker.terminate();
    }, timeoutMs);
    worker.once('message', (msg) =>
      finish(() => (msg.error ? reject(new HttpError(msg.status || 400, msg.error)) : resolve(msg))),
    );
    worker.once('error', (err) => finish(() => reject(err)));
    worker.once('exit', (code) => finish(() => reject(new Error(`query worker exited with ${code}`))));
  });
}
