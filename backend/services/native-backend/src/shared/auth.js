// Terminal tokens: handed out by POST /terminal/token and accepted as "Bearer <token>".
// A request may come without Authorization; one that carries an unknown or expired token is refused.
import crypto from 'node:crypto';

const DEFAULT_LIFETIME_S = 3600;

export function createTokenStore({ lifetimeSeconds = DEFAULT_LIFETIME_S, now = () => Date.now() } = {}) {
  const tokens = new Map(); // token -> expiry (ms)
  return {
    lifetimeSeconds,
    issue() {
      // Expired tokens that were never presented again are dropped here.
      const t = now();
      for (const [old, expiry] of tokens) if (expiry <= t) tokens.delete(old);
      const token = crypto.randomBytes(32).toString('base64url');
      tokens.set(token, now() + lifetimeSeconds * 1000);
      return { token, expiresIn: lifetimeSeconds };
    },
    isValid(token) {
      const expiry = tokens.get(token);
      if (expiry === undefined) return false;
      if (expiry <= now()) {
        tokens.delete(token);
        return false;
      }
      return true;
    },
  };
}

// A fastify onRequest hook for routes that take the optional bearer token.
export function bearerCheck(store) {
  return async (req, reply) => {
    const header = req.headers.authorization;
    if (header === undefined) return;
    const m = /^Bearer (.+)$/.exec(header);
    if (!m || !store.isValid(m[1])) {
      return reply.code(401).send({ error: 'Invalid or expired token' });
    }
  };
}
