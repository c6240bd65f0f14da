// A WebSocket client for the service's sockets: collects JSON frames; next(pred) waits for
// the next frame that matches, frames(pred) lists those received and not yet taken.
import WebSocket from 'ws';
import { DEADLINE_MS } from './server.js';

export function openSocket(url, headers) {
  const ws = new WebSocket(url, { headers });
  const frames = [];
  const waiters = [];
  ws.on('message', (data) => {
    const msg = JSON.parse(data.toString());
    const w = waiters.find((x) => x.pred(msg));
    if (!w) return void frames.push(msg);
    waiters.splice(waiters.indexOf(w), 1);
    w.resolve(msg);
  });
  const next = (pred, timeoutMs = DEADLINE_MS) =>
    new Promise((resolve, reject) => {
      const seen = frames.find(pred);
      if (seen) {
        frames.splice(frames.indexOf(seen), 1);
        return resolve(seen);
      }
      const waiter = {
        pred,
        resolve: (msg) => {
          clearTimeout(timer);
          resolve(msg);
        },
      };
      const timer = setTimeout(() => {
        waiters.splice(waiters.indexOf(waiter), 1);
        reject(new Error(`no frame matching ${pred} among ${JSON.stringify(frames.slice(-5))}`));
      }, timeoutMs);
      waiters.push(waiter);
    });
  const opened = new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
    ws.once('unexpected-response', (req, res) => {
      req.destroy();
      reject(new Error(`HTTP ${res.statusCode}`));
    });
  });
  const closed = new Promise((resolve) => ws.once('close', resolve));
  return {
    ws,
    opened,
    closed,
    next,
    pending: (pred = () => true) => frames.filter(pred),
    send: (m) => ws.send(JSON.stringify(m)),
    async close() {
      if (ws.readyState === WebSocket.CLOSED) return;
      ws.close();
      await closed;
    },
  };
}
