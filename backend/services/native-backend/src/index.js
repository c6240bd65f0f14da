// Entry point: node src/index.js (the shell starts it with PORT set).
// The port is taken first, before the service's modules load, and the shell that started the service is
// told so (ready-notice.js): its readiness probe then succeeds at once, and requests that come while the
// service starts wait for it instead of being refused.
import { loadConfig } from './config.js';
import { holdPort } from './port-holder.js';
import { tellReady } from './ready-notice.js';

const config = loadConfig();
const failed = (err) => {
  console.error(`Failed to start workspace service: ${err.message}`);
  process.exit(1);
};
const holder = await holdPort(config.port).catch(failed);
// The port answers from here on; what arrives before the service is ready waits for it.
console.log(`Quorvel workspace service listening on 127.0.0.1:${config.port}`);
tellReady();

let db;
let app;
let codeHostFor;
try {
  const [server, database, auth, codehost] = await Promise.all([
    import('./server.js'),
    import('./db/open.js'),
    import('./shared/auth.js'),
    import('./codehost/index.js'),
  ]);
  codeHostFor = codehost.codeHostFor;
  db = database.openDatabase(config);
  app = await server.buildServer(config, { db, tokens: auth.createTokenStore() });
  // "localhost" makes fastify listen on both loopback addresses, 127.0.0.1 (the held socket, taken
  // over as it is) and ::1.
  await app.listen({ ...holder.listenOptions(), port: config.port, host: 'localhost' });
  holder.handOver(app.server);
} catch (err) {
  holder.release();
  failed(err);
}

for (const sig of ['SIGTERM', 'SIGINT']) {
  process.on(sig, () => {
    // Let the offline code host finish writing its repositories (bounded), so no git child
    // outlives the service half-way through a repository.
    const hostSettled = codeHostFor(config).catch(() => {});
    const bounded = Promise.race([hostSettled, new Promise((r) => setTimeout(r, 10000))]);
    bounded
      .then(() => app.close())
      .finally(() => {
        db.close();
        process.exit(0);
      });
  });
}
