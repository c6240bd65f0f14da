// The terminal proxy of cloud mode: ws://<host>:<port>/terminal/<environmentId>[/<tmuxSessionId>]
// ?token=…&cols=…&rows=…, subprotocol "tty". It answers loopback names and the app's origins
// only, wants a token the service handed out, and never logs an address (it holds the token).
import Fastify from 'fastify';
import websocket from '@fastify/websocket';
import { allowedHosts, makeOriginPolicy, refuse } from '../shared/origin.js';
import { HttpError, existingProjectRoot } from '../shared/paths.js';
import { errorReply } from '../shared/errors.js';
import { isTmuxSessionId } from '../terminals/tmux.js';
import { isTerminalSize } from '../terminals/pty.js';
import { createAttachments } from '../terminals/attachments.js';
import { linkTerminal } from '../terminals/terminal-link.js';
import { proxyTerminalProtocol } from './proxy-terminal.js';

const SUBPROTOCOL = 'tty';
const DEFAULT_SIZE = { cols: 80, rows: 24 };

function sizeParam(text, fallback) {
  const n = Number(text);
  return text !== undefined && isTerminalSize(n) ? n : fallback;
}

function offeredProtocols(req) {
  return String(req.headers['sec-websocket-protocol'] || '')
    .split(',')
    .map((p) => p.trim());
}

export async function buildProxyServer(config, { port, isValidToken }) {
  const app = Fastify({ logger: false, trustProxy: false });
  const hosts = allowedHosts(port);
  const origins = makeOriginPolicy(config.extraOrigins);
  const attachments = createAttachments();
  const live = new Set();

  app.addHook('onRequest', async (req, reply) => {
    if (!hosts.has(String(req.headers.host || '').toLowerCase())) return refuse(req, reply, 403, 'Forbidden host');
    const origin = req.headers.origin;
    if (origin !== undefined && !origins.isAllowed(origin)) return refuse(req, reply, 403, 'Forbidden origin');
  });
  app.setErrorHandler((err, req, reply) => {
    const { status, body } = errorReply(err);
    reply.code(status).send(body);
  });
  app.setNotFoundHandler((req, reply) => reply.code(404).send({ error: 'Not found' }));

  await app.register(websocket, {
    options: {
      maxPayload: 1024 * 1024,
      handleProtocols: (protocols) => (protocols.has(SUBPROTOCOL) ? SUBPROTOCOL : false),
    },
  });

  // Everything is checked before the upgrade; a refused socket never starts a process.
  async function checkUpgrade(req) {
    if (!req.ws) throw new HttpError(400, 'Expected a WebSocket upgrade');
    if (!offeredProtocols(req).includes(SUBPROTOCOL)) throw new HttpError(400, `Subprotocol "${SUBPROTOCOL}" required`);
    if (!(await isValidToken(req.query.token))) throw new HttpError(401, 'Invalid or missing token');
    const { environmentId, tmuxSessionId = null } = req.params;
    const root = existingProjectRoot(config, environmentId);
    if (tmuxSessionId !== null && !isTmuxSessionId(tmuxSessionId)) throw new HttpError(400, 'Invalid terminal session id');
    req.terminalTarget = {
      environmentId,
      tmuxSessionId,
      root,
      cols: sizeParam(req.query.cols, DEFAULT_SIZE.cols),
      rows: sizeParam(req.query.rows, DEFAULT_SIZE.rows),
    };
  }

  const route = {
    websocket: true,
    preValidation: checkUpgrade,
    handler: (socket, req) => linkTerminal(socket, { protocol: proxyTerminalProtocol(req.terminalTarget), attachments, live }),
  };
  app.get('/terminal/:environmentId', route);
  app.get('/terminal/:environmentId/:tmuxSessionId', route);

  app.addHook('onClose', async () => {
    for (const proc of live) proc.kill();
    live.clear();
  });
  return app;
}
