// A few walker threads shared by all tree requests, started on first use and ended when idle, so a
// large tree is read and written on several cores at once.
import os from 'node:os';
import { Worker } from 'node:worker_threads';
import { walkFolders } from './walk.js';

export const WORKER_COUNT = Math.max(1, Math.min(4, os.availableParallelism() - 1));
const IDLE_MS = 30000;

let walkers = null; // [{ worker, job }], each walking at most one job
const queue = []; // jobs waiting for a walker
let idleTimer = null;

// Without walkers (they could not start, or one ended half-way), a job is walked on this thread.
function walkHere(job) {
  try {
    job.resolve(walkFolders(job.folders, { showHidden: job.showHidden }));
  } catch (err) {
    job.reject(err);
  }
}

function startWalker() {
  const walker = { worker: new Worker(new URL('./worker.js', import.meta.url)), job: null };
  walker.worker.on('message', ({ bytes, rest }) => {
    const { job } = walker;
    walker.job = null;
    walker.worker.unref();
    job.resolve({ bytes: Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length), rest });
    dispatch();
  });
  walker.worker.on('error', (err) => console.error(`Tree walker failed: ${err.message}`));
  walker.worker.on('exit', () => {
    if (walkers) walkers = walkers.filter((w) => w !== walker);
    if (walkers?.length === 0) walkers = null;
    if (walker.job) walkHere(walker.job);
    dispatch();
  });
  // An idle walker does not hold the process open (set after the listeners, which would).
  walker.worker.unref();
  return walker;
}

function stopWalkers() {
  const ended = walkers ?? [];
  walkers = null;
  for (const walker of ended) walker.worker.terminate();
}

function dispatch() {
  clearTimeout(idleTimer);
  if (queue.length && !walkers) {
    try {
      walkers = [];
      for (let i = 0; i < WORKER_COUNT; i++) walkers.push(startWalker());
    } catch {
      stopWalkers();
      while (queue.length) walkHere(queue.shift());
      return;
    }
  }
  for (const walker of walkers ?? []) {
    if (!queue.length) break;
    if (walker.job) continue;
    walker.job = queue.shift();
    walker.worker.ref();
    const { folders, showHidden, budget } = walker.job;
    walker.worker.postMessage({ folders, showHidden, budget });
  }
  if (walkers && walkers.every((w) => !w.job)) {
    idleTimer = setTimeout(stopWalkers, IDLE_MS);
    idleTimer.unref();
  }
}

// Walks the folders on a walker thread, as walkFolders does.
export function walkElsewhere(folders, { showHidden, budget }) {
  return new Promise((resolve, reject) => {
    queue.push({ folders, showHidden, budget, resolve, reject });
    dispatch();
  });
}
