// Host and Origin checks: the service answers only loopback names and the app's own origins.
const APP_ORIGIN = 'zelvo://localhost';

export function allowedHosts(port) {
  return new Set([`localhost:${port}`, `127.0.0.1:${port}`, `[::1]:${port}`]);
}

export function makeOriginPolicy(extraOrigins = []) {
  const allowed = new Set([APP_ORIGIN, ...extraOrigins]);
  return {
    allowed,
    isAllowed(origin) {
      return typeof origin === 'string' && allowed.has(origin);
    },
  };
}

// The WebSocket upgrade's own check, for ws's verifyClient: a loopback Host, and an app Origin or none.
export function upgradeVerifier(hosts, origins) {
  return (info, next) => {
    const origin = info.req.headers.origin;
    const host = String(info.req.headers.host || '').toLowerCase();
    next(hosts.has(host) && (origin === undefined || origins.isAllowed(origin)), 403);
  };
}

// Answers a refusal. A refused WebSocket upgrade has been handed its raw socket, which nothing
// else closes: the connection ends with the answer.
export function refuse(req, reply, status, error) {
  if (req.headers.upgrade !== undefined) reply.raw.once('finish', () => req.raw.socket?.destroy());
  return reply.code(status).send({ error });
}
