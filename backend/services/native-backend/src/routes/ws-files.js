// The file-change socket: each connection subscribes to projects and receives batches of changes
// of $HOME/Quorvel/<projectId>, with paths relative to that folder.
import fs from 'node:fs';
import path from 'node:path';
import { watch } from 'chokidar';
import { isProjectId, projectRoot } from '../shared/paths.js';

const BATCH_DELAY_MS = 100;
const MAX_SUBSCRIPTIONS = 8;
const KINDS = {
  add: ['add', false],
  addDir: ['add', true],
  change: ['change', false],
  unlink: ['unlink', false],
  unlinkDir: ['unlink', true],
};

// Git's object store changes on every commit and fetch; the rest of .git (index, HEAD, refs) matters.
function ignoredBelow(root) {
  const objects = path.join(root, '.git', 'objects');
  return (p) => p === objects || p.startsWith(objects + path.sep);
}

// The folder is watched where it really is: a watch of a link sees nothing below it. The paths sent
// are relative to the project folder, so they name the same items whichever way it was reached.
function startWatch(projectDir, send) {
  const root = fs.realpathSync(projectDir);
  let pending = [];
  let timer = null;
  const flush = () => {
    timer = null;
    const events = pending;
    pending = [];
    if (events.length) send({ type: 'fileChange', events });
  };
  const watcher = watch(root, { ignoreInitial: true, followSymlinks: false, ignored: ignoredBelow(root) });
  watcher.on('all', (event, abs) => {
    const kind = KINDS[event];
    if (!kind) return;
    const rel = path.relative(root, abs).split(path.sep).join('/');
    if (rel === '' || rel.startsWith('..')) return;
    pending.push({ type: kind[0], path: rel, isDirectory: kind[1], timestamp: Date.now() });
    if (!timer) timer = setTimeout(flush, BATCH_DELAY_MS);
  });
  const ready = new Promise((resolve) => watcher.once('ready', resolve));
  return {
    watcher,
    ready,
    async close() {
      clearTimeout(timer);
      await watcher.close();
    },
  };
}

export function register(app, { config }) {
  app.get('/ws/files', { websocket: true }, (socket) => {
    const watches = new Map(); // projectId -> watch
    const send = (msg) => {
      if (socket.readyState === socket.OPEN) socket.send(JSON.stringify(msg));
    };
    const fail = (message, projectId) => send({ type: 'error', message, ...(projectId ? { projectId } : {}) });

    async function subscribe(projectId) {
      if (!isProjectId(projectId)) return fail('Invalid project id');
      let root;
      try {
        root = projectRoot(config, projectId);
      } catch (err) {
        return fail(err.message, projectId);
      }
      if (!fs.existsSync(root)) return fail(`Project not found: ${projectId}`, projectId);
      if (!watches.has(projectId)) {
        if (watches.size >= MAX_SUBSCRIPTIONS) return fail('Too many subscriptions', projectId);
        const w = startWatch(root, send);
        w.watcher.on('error', (err) => fail(`Watch failed: ${err.message}`, projectId));
        watches.set(projectId, w);
        await w.ready;
      }
      send({ type: 'subscribed', projectId });
    }

    async function unsubscribe(projectId) {
      const w = watches.get(projectId);
      watches.delete(projectId);
      if (w) await w.close();
      send({ type: 'unsubscribed', projectId });
    }

    socket.on('message', (data) => {
      let msg;
      try {
        msg = JSON.parse(data.toString());
      } catch {
        return fail('Invalid message');
      }
      if (msg?.type === 'subscribe') return void subscribe(msg.projectId);
      if (msg?.type === 'unsubscribe') return void unsubscribe(msg.projectId);
      if (msg?.type === 'ping') return send({ type: 'pong' });
      return fail(`Unknown message type: ${msg?.type}`);
    });

    socket.on('close', () => {
      for (const w of watches.values()) void w.close();
      watches.clear();
    });
  });
}
