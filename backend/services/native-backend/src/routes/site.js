// GET /site/: a small static page in place of the product site, which this offline machine
// cannot reach. The browser module frames it with the product token in its address, so the
// page sends no referrer and runs no script.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const PAGE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'site', 'index.html');

export function register(app) {
  const html = fs.readFileSync(PAGE);
  app.get('/site', async (req, reply) => reply.redirect('/site/', 301));
  app.get('/site/', async (req, reply) =>
    reply
      .type('text/html; charset=utf-8')
      .headers({
        'Content-Security-Policy': "default-src 'none'; style-src 'unsafe-inline'",
        'Referrer-Policy': 'no-referrer',
        'X-Content-Type-Options': 'nosniff',
      })
      .send(html),
  );
}
