// Entry point of the terminal proxy's process, started by the service (see launch.js).
import { loadConfig, parsePort } from '../config.js';
import { buildProxyServer } from './server.js';
import { createTokenCheck } from './token-check.js';

const DEFAULT_PORT = 4445;
const port = parsePort(process.env.QUORVEL_TERMINAL_PROXY_PORT, DEFAULT_PORT);
const app = await buildProxyServer(loadConfig(), { port, isValidToken: createTokenCheck() });

try {
  await app.listen({ port, host: '127.0.0.1' });
  console.log(`Terminal proxy listening on 127.0.0.1:${port}`);
} catch (err) {
  // The service goes on without a proxy.
  console.error(`Terminal proxy not started: ${err.code === 'EADDRINUSE' ? `port ${port} is in use` : err.message}`);
  process.exit(0);
}

// The proxy lives as long as the service that started it. Closing waits for open connections; an
// orphan that waited for ever would hold the service's standard streams, so it gives them a moment.
const CLOSE_GRACE_MS = 2000;
let stopping = false;
function stop() {
  if (stopping) return;
  stopping = true;
  setTimeout(() => process.exit(0), CLOSE_GRACE_MS).unref();
  app.close().finally(() => process.exit(0));
}
process.on('disconnect', stop);
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
// A service that went away while the proxy was starting disconnected before anyone listened.
if (process.send && !process.connected) stop();
