import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startService } from './helpers/server.js';

test('plugin settings: rows _user_settings_<id>, kept apart from the plugin list', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const url = (id) => `/plugins/${encodeURIComponent(id)}/settings`;

  assert.deepEqual((await svc.request('GET', url('hello'))).json, { settings: null });
  const saved = await svc.request('PUT', url('hello'), { settings: { greeting: 'Hi', count: 2 } });
  assert.equal(saved.status, 200, saved.text);
  assert.deepEqual((await svc.request('GET', url('hello'))).json, { settings: { greeting: 'Hi', count: 2 } });
  await svc.request('PUT', url('hello'), { settings: { greeting: 'Hello' } });
  assert.deepEqual((await svc.request('GET', url('hello'))).json, { settings: { greeting: 'Hello' } });

  // An id with "/" arrives encoded as %2F and names its own row.
  await svc.request('PUT', url('acme/tools'), { settings: ['a', 'b'] });
  assert.deepEqual((await svc.request('GET', url('acme/tools'))).json, { settings: ['a', 'b'] });
  assert.deepEqual((await svc.request('GET', url('acme'))).json, { settings: null });

  const rows = await svc.request('POST', '/db/query', { sql: 'SELECT id, settings FROM plugins ORDER BY id', params: [] });
  assert.deepEqual(rows.json.rows, [
    { id: '_user_settings_acme/tools', settings: '["a","b"]' },
    { id: '_user_settings_hello', settings: '{"greeting":"Hello"}' },
  ]);
  // The page's plugin list never shows these rows, nor do they count as local plugins.
  const listed = await svc.request('POST', '/db/query', {
    sql: "SELECT * FROM plugins WHERE id NOT LIKE '_user_settings_%'",
    params: [],
  });
  assert.deepEqual(listed.json.rows, []);
  const local = await svc.request('POST', '/db/query', { sql: 'SELECT * FROM plugins WHERE source = ?', params: ['local'] });
  assert.deepEqual(local.json.rows, []);

  for (const [body, status] of [
    [{}, 400],
    ['{"settings":', 400],
    [[1], 400],
  ]) {
    assert.equal((await svc.request('PUT', url('hello'), body)).status, status, JSON.stringify(body));
  }
});

test('plugin settings: no credential or the placeholder counts as none, a terminal token passes, other bearers get 401', async (t) => {
  const svc = await startService({ env: { QUORVEL_PLUGIN_SETTINGS_CREDENTIAL: 'build-placeholder' } });
  t.after(() => svc.close());
  const { token } = (await svc.request('POST', '/terminal/token', undefined, { 'X-GitHub-Token': 'gho_x' })).json;
  const cases = [
    [undefined, 200],
    ['Bearer build-placeholder', 200],
    [`Bearer ${token}`, 200],
    ['Bearer default', 401], // the placeholder is the build's, not a fixed word
    ['Bearer made-up', 401],
    [`Basic ${token}`, 401],
    ['Bearer ', 401],
  ];
  for (const [authorization, status] of cases) {
    const headers = authorization === undefined ? {} : { Authorization: authorization };
    const get = await svc.request('GET', '/plugins/hello/settings', undefined, headers);
    assert.equal(get.status, status, `GET ${authorization}`);
    const put = await svc.request('PUT', '/plugins/hello/settings', { settings: { by: String(authorization) } }, headers);
    assert.equal(put.status, status, `PUT ${authorization}`);
  }
  const stored = await svc.request('GET', '/plugins/hello/settings');
  assert.deepEqual(stored.json.settings, { by: `Bearer ${token}` });
});

test('plugin settings: the default placeholder is "default"', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  assert.equal((await svc.request('GET', '/plugins/hello/settings', undefined, { Authorization: 'Bearer default' })).status, 200);
  assert.equal((await svc.request('GET', '/plugins/hello/settings', undefined, { Authorization: 'Bearer other' })).status, 401);
});
