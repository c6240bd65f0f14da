// Builds the HTTP and WebSocket server: loopback only, Host and Origin checked, JSON everywhere.
import Fastify from 'fastify';
import websocket from '@fastify/websocket';
import { allowedHosts, makeOriginPolicy, refuse, upgradeVerifier } from './shared/origin.js';
import { parseJsonBody } from './shared/json-body.js';
import { errorReply } from './shared/errors.js';
import { routeModules } from './routes/index.js';

const CORS_HEADERS = 'Content-Type, Authorization, X-GitHub-Token, X-User-Id';
const CORS_METHODS = 'GET, POST, PUT, DELETE, OPTIONS';

// Most requests are small; routes that take file contents raise their own limit.
export const DEFAULT_BODY_LIMIT = 16 * 1024 * 1024;

export async function buildServer(config, services) {
  const app = Fastify({
    logger: false,
    bodyLimit: DEFAULT_BODY_LIMIT,
    // Hosts are checked below; never trust proxies.
    trustProxy: false,
  });
  const hosts = allowedHosts(config.port);
  const origins = makeOriginPolicy(config.extraOrigins);
  app.decorate('originPolicy', origins);

  // The page sends Content-Type application/json on every request, also on body-less
  // POST, GET and DELETE calls: an empty body is no body, not a parse error.
  app.removeContentTypeParser('application/json');
  app.addContentTypeParser('application/json', { parseAs: 'string' }, (req, text, done) => {
    try {
      done(null, parseJsonBody(text));
    } catch (err) {
      done(err, undefined);
    }
  });

  app.addHook('onRequest', async (req, reply) => {
    const host = String(req.headers.host || '').toLowerCase();
    if (!hosts.has(host)) {
      return refuse(req, reply, 403, 'Forbidden host');
    }
    const origin = req.headers.origin;
    if (origin !== undefined) {
      if (!origins.isAllowed(origin)) {
        return refuse(req, reply, 403, 'Forbidden origin');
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

  // Body parse failures and thrown errors become {error}. Request bodies are never logged.
  app.setErrorHandler((err, req, reply) => {
    const { status, body } = errorReply(err);
    if (status >= 500) console.error(`Internal error on ${req.method} ${req.url.split('?')[0]}: ${err.message}`);
    reply.code(status).send(body);
  });
  app.setNotFoundHandler((req, reply) => {
    reply.code(404).send({ error: `Not found: ${req.method} ${req.url.split('?')[0]}` });
  });

  await app.register(websocket, {
    options: {
      maxPayload: 64 * 1024 * 1024,
      verifyClient: upgradeVerifier(hosts, origins),
    },
  });

  for (const mod of routeModules) {
    await app.register(async (scope) => mod.register(scope, { config, ...services }));
  }
  return app;
}
