// /chat-history/{p}/…: the assistant's conversations of an environment, read from its
// transcripts (config.chatHistoryDir) into the service database.
import { bearerCheck } from '../shared/auth.js';
import { HttpError, assertValidId, isValidId } from '../shared/paths.js';
import { chatStoreFor } from '../chat/store.js';
import { createChatHub } from '../chat/live.js';

export const MAX_PAGE = 10000;

// An optional whole-number query value within [min, max].
function intParam(value, name, { min, max, fallback }) {
  if (value === undefined || value === '') return fallback;
  const n = /^\d+$/.test(value) ? Number(value) : NaN;
  if (!Number.isSafeInteger(n) || n < min || n > max) {
    throw new HttpError(400, `"${name}" must be a whole number from ${min} to ${max}`);
  }
  return n;
}

export function register(app, { config, db, tokens }) {
  app.addHook('onRequest', bearerCheck(tokens));
  const store = chatStoreFor(db);
  const hub = createChatHub({ dir: config.chatHistoryDir, store });
  app.addHook('onClose', () => hub.closeAll());
  const project = (req) => assertValidId(req.params.p, 'project id');

  app.post('/chat-history/:p/sync', async (req) => {
    const p = project(req);
    const { skipped, changes } = hub.sync(p);
    const messages = changes.reduce((n, c) => n + c.added.length, 0);
    return { success: true, conversations: store.list(p).length, messages, skipped };
  });

  registerSocket(app, hub);

  app.get('/chat-history/:p/conversations', async (req) => store.list(project(req)));

  app.get('/chat-history/:p/search', async (req) => {
    const p = project(req);
    const text = req.query.q;
    if (typeof text !== 'string') throw new HttpError(400, 'Missing search text "q"');
    return store.search(p, text);
  });

  app.get('/chat-history/:p/conversation/:c', async (req) => {
    const p = project(req);
    const c = assertValidId(req.params.c, 'conversation id');
    const limit = intParam(req.query.limit, 'limit', { min: 1, max: MAX_PAGE, fallback: 50 });
    const offset = intParam(req.query.offset, 'offset', { min: 0, max: Number.MAX_SAFE_INTEGER, fallback: 0 });
    const page = store.page(p, c, limit, offset);
    if (!page) throw new HttpError(404, `Conversation not found: ${c}`);
    return page;
  });
}

// The socket: {type: "subscribe", projectId} (a later one replaces it) is answered with
// {type: "subscribed", projectId} once the watch is ready; a frame that cannot be handled gets
// {type: "error", message} and the socket stays open.
function registerSocket(app, hub) {
  app.get('/ws/chat-history', { websocket: true }, (socket) => {
    const subscriber = {
      projectId: null,
      send(msg) {
        if (socket.readyState === socket.OPEN) socket.send(JSON.stringify(msg));
      },
    };
    const fail = (message) => subscriber.send({ type: 'error', message });

    async function subscribe(projectId) {
      if (!isValidId(projectId)) return fail('Invalid project id');
      const previous = subscriber.projectId;
      if (previous !== projectId) {
        subscriber.projectId = projectId;
        if (previous) await hub.leave(subscriber, previous);
        // A later subscribe, or the close, came while the old watch was closing.
        if (subscriber.projectId !== projectId) return;
      }
      try {
        await hub.join(subscriber, projectId);
      } catch (err) {
        return fail(`Watch failed: ${err.message}`);
      }
      if (subscriber.projectId === projectId) subscriber.send({ type: 'subscribed', projectId });
    }

    socket.on('message', (data) => {
      let msg;
      try {
        msg = JSON.parse(data.toString());
      } catch {
        return fail('Invalid message');
      }
      if (msg?.type === 'subscribe') return void subscribe(msg.projectId);
      return fail(`Unknown message type: ${msg?.type}`);
    });

    socket.on('close', () => {
      const p = subscriber.projectId;
      subscriber.projectId = null;
      if (p) void hub.leave(subscriber, p);
    });
  });
}
