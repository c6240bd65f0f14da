// Builds the HTTP and WebSocket server: loopback only, Host and Origin checked, JSON everywhere.
import Fastify from 'fastify';
import websocket from '@fastify/websocket';
import { allowedHosts, makeOriginPolicy } from './shared/origin.js';
import { routeModules } from './routes/index.js';

const CORS_HEADERS = 'Content-Type, Authorization, X-GitHub-Token, X-User-Id';
const CORS_METHODS = 'GET, POST, PUT, DELETE, OPTIONS';

export async function buildServer(config, services) {
  const app = Fastify({
    logger: false,
    bodyLimit: 256 * 1024 * 1024,
    // Hosts are checked below; never trust proxies.
    trustProxy: false,
  });
  const hosts = allowedHosts(config.port);
  const origins = makeOriginPolicy(config.extraOrigins);
  app.decorate('originPolicy', origins);

  app.addHook('onRequest', async (req, reply) => {
    const host = String(req.headers.host || '').toLowerCase();
    if (!hosts.has(host)) {
      return reply.code(403).send({ error: 'Forbidden host' });
    }
    const origin = req.headers.origin;
    if (origin !== undefined) {
      if (!origins.isAllowed(origin)) {
        return reply.code(403).send({ error: 'Forbidden origin' });
      }
      reply.header('Access-Control-Allow-Origin', origin);
      reply.header('Vary', 'Origin');
      if (req.method === 'OPTIONS') {
        reply.header('Access-Control-Allow-Headers', CORS_HEADERS);
        reply.header('Access-Control-Allow-Methods', CORS_METHODS);
        reply.header('Access-Control-Max-Age', '600');
        return reply.code(204).send();
      }
    } else if (req.method === 'OPTIONS') {
      return reply.code(204).send();
    }
  });

  // Body parse failures and thrown errors become {error}.
  app.setErrorHandler((err, req, reply) => {
    const status = err.statusCode && err.statusCode >= 400 ? err.statusCode : 500;
    reply.code(status).send({ error: err.expose === false ? 'Internal error' : err.message || 'Internal error' });
  });
  app.setNotFoundHandler((req, reply) => {
    reply.code(404).send({ error: `Not found: ${req.method} ${req.url.split('?')[0]}` });
  });

  await app.register(websocket, {
    options: {
      maxPayload: 64 * 1024 * 1024,
      verifyClient: (info, next) => {
        const origin = info.req.headers.origin;
        const host = String(info.req.headers.host || '').toLowerCase();
        next(hosts.has(host) && (origin === undefined || origins.isAllowed(origin)), 403);
      },
    },
  });

  for (const mod of routeModules) {
    await app.register(async (scope) => mod.register(scope, { config, ...services }));
  }
  return app;
}
