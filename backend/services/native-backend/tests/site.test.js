import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startService } from './helpers/server.js';

test('product site stand-in: /site/ is a static page titled "Quorvel"', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  // The browser module's frame adds the product token to the address.
  for (const url of ['/site/', '/site/?_quorvel_token=abc']) {
    const r = await svc.request('GET', url, undefined, { Host: `localhost:${svc.port}` });
    assert.equal(r.status, 200, url);
    assert.match(r.headers.get('content-type'), /^text\/html/);
    assert.match(r.text, /<title>Quorvel<\/title>/);
    assert.doesNotMatch(r.text, /<script|abc/);
    assert.equal(r.headers.get('referrer-policy'), 'no-referrer');
  }
  const bare = await svc.request('GET', '/site');
  assert.equal(bare.status, 301);
  assert.equal(bare.headers.get('location'), '/site/');
  assert.equal((await svc.request('GET', '/site/other.html')).status, 404);
  assert.equal((await svc.request('GET', '/site/', undefined, { Host: 'quorvel.example' })).status, 403);
});
