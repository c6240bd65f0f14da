// Entry point: node src/index.js (the shell starts it with PORT set).
import { loadConfig } from './config.js';
import { buildServer } from './server.js';
import { openDatabase } from './db/open.js';
import { createTokenStore } from './shared/auth.js';
import { codeHostFor } from './codehost/index.js';

const config = loadConfig();
const db = openDatabase(config);
const tokens = createTokenStore();
const app = await buildServer(config, { db, tokens });

try {
  // "localhost" makes fastify listen on both loopback addresses, 127.0.0.1 and ::1.
  await app.listen({ port: config.port, host: 'localhost' });
  console.log(`Quorvel workspace service listening on 127.0.0.1:${config.port}`);
} catch (err) {
  console.error(`Failed to start workspace service: ${err.message}`);
  process.exit(1);
}

for (const sig of ['SIGTERM', 'SIGINT']) {
  process.on(sig, () => {
    // Let the offline code host finish writing its repositories (bounded), so no git child
    // outlives the service half-way through a repository.
    const hostSettled = codeHostFor(config).catch(() => {});
    const bounded = Promise.race([hostSettled, new Promise((r) => setTimeout(r, 10000))]);
    bounded.then(() => app.close()).finally(() => {
      db.close();
      process.exit(0);
    });
  });
}
