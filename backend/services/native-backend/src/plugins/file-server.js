// The file server of a development plugin: its folder on loopback only (127.0.0.1 and ::1 at
// one port), for the loopback Host names of that port, readable across origins by the app's
// origins only. Nothing is cached.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { allowedHosts } from '../shared/origin.js';
import { resolveInside } from '../shared/paths.js';

const TYPES = {
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
  '.md': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

function sendJson(res, status, body) {
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store' });
  res.end(JSON.stringify(body));
}

function handler(root, originPolicy, hostsOf) {
  return (req, res) => {
    const host = String(req.headers.host || '').toLowerCase();
    if (!hostsOf().has(host)) return sendJson(res, 403, { error: 'Forbidden host' });
    const origin = req.headers.origin;
    if (origin !== undefined) {
      if (!originPolicy.isAllowed(origin)) return sendJson(res, 403, { error: 'Forbidden origin' });
      res.setHeader('Access-Control-Allow-Origin', origin);
      res.setHeader('Vary', 'Origin');
    }
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        'Access-Control-Allow-Methods': 'GET, HEAD, OPTIONS',
        'Access-Control-Allow-Headers': 'Content-Type',
        'Access-Control-Max-Age': '600',
      });
      return res.end();
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') return sendJson(res, 405, { error: 'Method not allowed' });
    let file;
    try {
      file = resolveInside(root, decodeURIComponent(new URL(req.url, 'http://localhost').pathname));
    } catch (err) {
      return sendJson(res, err.statusCode || 400, { error: err.statusCode ? err.message : 'Invalid path' });
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) return sendJson(res, 404, { error: 'Not found' });
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-store',
        'X-Content-Type-Options': 'nosniff',
      });
      if (req.method === 'HEAD') return res.end();
      fs.createReadStream(file)
        .on('error', () => res.destroy())
        .pipe(res);
    });
  };
}

function listen(server, port, host) {
  return new Promise((resolve, reject) => {
    const onError = (err) => reject(err);
    server.once('error', onError);
    server.listen({ port, host, exclusive: true }, () => {
      server.off('error', onError);
      resolve(server.address().port);
    });
  });
}

const closeServer = (server) => new Promise((resolve) => (server.listening ? server.close(() => resolve()) : resolve()));

// Both loopback addresses at one port: `port` when it is free, else (or when 0) one the system
// picks. A machine without IPv6 loopback is served on 127.0.0.1 alone.
async function listenBoth(makeServer, port) {
  for (let attempt = 0; attempt < 10; attempt++) {
    const wanted = attempt === 0 ? port : 0;
    const v4 = makeServer();
    let chosen;
    try {
      chosen = await listen(v4, wanted, '127.0.0.1');
    } catch (err) {
      if (err.code === 'EADDRINUSE' && wanted !== 0) continue;
      throw err;
    }
    const v6 = makeServer();
    try {
      await listen(v6, chosen, '::1');
      return { port: chosen, servers: [v4, v6] };
    } catch (err) {
      if (err.code === 'EADDRNOTAVAIL' || err.code === 'EAFNOSUPPORT') return { port: chosen, servers: [v4] };
      await closeServer(v4);
      if (err.code !== 'EADDRINUSE') throw err;
    }
  }
  throw new Error('No free loopback port');
}

// → {port, close()}
export async function startFileServer({ root, port = 0, originPolicy }) {
  let hosts = new Set();
  const serve = handler(root, originPolicy, () => hosts);
  const { port: chosen, servers } = await listenBoth(() => http.createServer(serve), port);
  hosts = allowedHosts(chosen);
  return {
    port: chosen,
    async close() {
      for (const s of servers) s.closeAllConnections?.();
      await Promise.all(servers.map(closeServer));
    },
  };
}
