// The product service at the same address: health and registration with a GitHub token.
import { codeHostFor } from '../codehost/index.js';
import { createProductAccounts } from '../codehost/product-users.js';

export function register(app, { config, db }) {
  const hostReady = codeHostFor(config);
  const accounts = createProductAccounts(db);

  app.get('/health', async () => ({ status: 'ok' }));

  app.post('/auth/github-register', async (req, reply) => {
    const token = (req.body || {}).githubToken;
    if (typeof token !== 'string' || token === '') {
      return reply.code(400).send({ success: false, error: 'githubToken is required' });
    }
    const user = await (await hostReady).userForToken(token);
    if (!user) return reply.code(401).send({ success: false, error: 'Invalid GitHub token' });
    return accounts.register(user);
  });
}
