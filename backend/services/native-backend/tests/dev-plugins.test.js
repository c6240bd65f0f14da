import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { startService } from './helpers/server.js';

const APP = 'zelvo://localhost';

// A GET to a loopback address with any Host and headers.
function get(address, port, p, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: address, port, path: p, headers: { Host: `localhost:${port}`, ...headers } }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (c) => (text += c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, text }));
    });
    req.on('error', reject);
    req.end();
  });
}

const listening = (port, address = '127.0.0.1') =>
  new Promise((resolve) => {
    const s = net.connect(port, address);
    s.once('connect', () => (s.destroy(), resolve(true)));
    s.once('error', () => resolve(false));
  });

const hasIpv6Loopback = await new Promise((resolve) => {
  const s = net.createServer().once('error', () => resolve(false));
  s.listen(0, '::1', () => s.close(() => resolve(true)));
});

// Runs a bundle as the page's loader does and returns its default export.
function runBundle(code) {
  const required = [];
  const vue = { h: (...args) => ({ h: args }), ref: (value) => ({ value }) };
  const exports = {};
  new Function('exports', 'require', 'Vue', 'Pinia', 'Quasar', code)(
    exports,
    (name) => (required.push(name), name === 'vue' ? vue : {}),
    vue,
    {},
    {},
  );
  return { definition: exports.default, required };
}

test('development plugins: create, serve, rebuild, stop and start on the same port, delete', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const folder = path.join(svc.home, 'Quorvel', 'plugins', 'hello-world');

  const created = await svc.request('POST', '/plugins/local', { name: 'Hello World', id: 'hello-world', includeExample: true });
  assert.equal(created.status, 200, created.text);
  const port = created.json.containerPort;
  assert.deepEqual(created.json, {
    id: 'hello-world',
    name: 'Hello World',
    description: 'A development plugin',
    icon: 'extension',
    containerId: 'hello-world',
    containerPort: port,
    baseUrl: `http://localhost:${port}`,
    status: 'running',
    includesExample: true,
  });
  for (const f of ['quorvel-plugin.json', 'features.json', 'src/definition.js', 'src/index.js', 'dist/index.js']) {
    assert.ok(fs.existsSync(path.join(folder, f)), f);
  }
  const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'quorvel-plugin.json'), 'utf8'));
  assert.deepEqual([manifest.id, manifest.name, manifest.entry], ['hello-world', 'Hello World', 'dist/index.js']);
  assert.equal(JSON.parse(fs.readFileSync(path.join(folder, 'features.json'), 'utf8')).module.id, 'hello-world');

  // Served on both loopback addresses, readable by the app's origin.
  for (const address of hasIpv6Loopback ? ['127.0.0.1', '::1'] : ['127.0.0.1']) {
    const r = await get(address, port, '/quorvel-plugin.json', { Origin: APP });
    assert.equal(r.status, 200, address);
    assert.equal(JSON.parse(r.text).id, 'hello-world');
    assert.equal(r.headers['access-control-allow-origin'], APP);
    assert.equal(r.headers['cache-control'], 'no-store');
  }
  const bundle = await get('127.0.0.1', port, '/dist/index.js', { Origin: APP });
  const { definition, required } = runBundle(bundle.text);
  assert.deepEqual([definition.id, definition.name], ['hello-world', 'Hello World']);
  for (const c of ['navigationComponent', 'mainComponent', 'contextComponent']) assert.equal(typeof definition[c], 'object', c);
  assert.ok(required.includes('vue'));
  assert.doesNotMatch(bundle.text, /\bmodule\.exports\b/);

  const refused = [
    [{ Host: 'evil.example' }, 403],
    [{ Host: `evil.example:${port}` }, 403],
    [{ Host: `localhost:${port + 1}` }, 403],
    [{ Origin: 'http://evil.example' }, 403],
  ];
  for (const [headers, status] of refused) {
    const r = await get('127.0.0.1', port, '/quorvel-plugin.json', headers);
    assert.equal(r.status, status, JSON.stringify(headers));
    assert.equal(r.headers['access-control-allow-origin'], undefined);
  }
  fs.writeFileSync(path.join(svc.home, 'outside.txt'), 'outside');
  for (const p of ['/%2e%2e/%2e%2e/%2e%2e/outside.txt', '/..%2F..%2F..%2Foutside.txt', '/missing.js', '/']) {
    const r = await get('127.0.0.1', port, p);
    assert.ok(r.status === 400 || r.status === 404, `${p}: ${r.status}`);
    assert.doesNotMatch(r.text, /outside/);
  }

  // Ids: the rule, taken ones (here, by the plugin, by a row of the page's plugins table).
  await svc.request('POST', '/db/execute', { sql: "INSERT INTO plugins (id, name) VALUES ('taken', 'taken')", params: [] });
  const ids = [
    ['1abc', 400],
    ['../x', 400],
    ['Hello', 400],
    ['a_b', 400],
    ['', 400],
    ['hello-world', 409],
    ['taken', 409],
  ];
  for (const [id, status] of ids) {
    const r = await svc.request('POST', '/plugins/local', { name: 'X', id, includeExample: false });
    assert.equal(r.status, status, id);
  }
  assert.equal((await svc.request('POST', '/plugins/local', { id: 'no-name' })).status, 400);
  assert.ok(!fs.existsSync(path.join(svc.home, 'Quorvel', 'plugins', 'taken')));

  // A rebuild that fails reports esbuild's error and keeps the last bundle served.
  const source = path.join(folder, 'src', 'index.js');
  const good = fs.readFileSync(source, 'utf8');
  fs.writeFileSync(source, good.replace('export default {', 'export default {{'));
  const failed = await svc.request('POST', '/plugins/local/hello-world/rebuild');
  assert.equal(failed.status, 200);
  assert.equal(failed.json.success, false);
  assert.match(failed.json.error, /src\/index\.js:\d+:\d+: /);
  assert.equal((await get('127.0.0.1', port, '/dist/index.js')).text, bundle.text);
  fs.writeFileSync(source, good.replace("'Hello from '", "'Greetings from '"));
  assert.deepEqual((await svc.request('POST', '/plugins/local/hello-world/rebuild')).json, { success: true });
  assert.match((await get('127.0.0.1', port, '/dist/index.js')).text, /Greetings from/);

  // Stop and start keep the port.
  assert.equal((await svc.request('POST', '/plugins/local/hello-world/stop')).status, 200);
  assert.equal(await listening(port), false);
  const started = await svc.request('POST', '/plugins/local/hello-world/start');
  assert.deepEqual(started.json, { status: 'running', containerPort: port });
  assert.equal((await get('127.0.0.1', port, '/quorvel-plugin.json')).status, 200);
  // Starting a running plugin changes nothing.
  assert.deepEqual((await svc.request('POST', '/plugins/local/hello-world/start')).json, {
    status: 'running',
    containerPort: port,
  });

  // Delete: no folder, no listener; the id is free again.
  assert.equal((await svc.request('DELETE', '/plugins/local/hello-world')).status, 200);
  assert.ok(!fs.existsSync(folder));
  assert.equal(await listening(port), false);
  for (const [method, url] of [
    ['POST', '/plugins/local/hello-world/start'],
    ['POST', '/plugins/local/hello-world/rebuild'],
    ['DELETE', '/plugins/local/hello-world'],
  ]) {
    assert.equal((await svc.request(method, url)).status, 404, url);
  }
});

test('development plugins: a port taken while stopped gives a new one; no example code; "plugins" is no environment', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const created = await svc.request('POST', '/plugins/local', { name: 'Bare', id: 'bare', includeExample: false });
  assert.equal(created.status, 200, created.text);
  assert.equal(created.json.includesExample, false);
  const folder = path.join(svc.home, 'Quorvel', 'plugins', 'bare');
  assert.doesNotMatch(fs.readFileSync(path.join(folder, 'src', 'index.js'), 'utf8'), /ref\(|Hello from/);
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(folder, 'features.json'), 'utf8')).features, []);

  const port = created.json.containerPort;
  await svc.request('POST', '/plugins/local/bare/stop');
  const squatter = net.createServer();
  await new Promise((r) => squatter.listen(port, '127.0.0.1', r));
  t.after(() => new Promise((r) => squatter.close(r)));
  const moved = await svc.request('POST', '/plugins/local/bare/start');
  assert.equal(moved.json.status, 'running');
  assert.notEqual(moved.json.containerPort, port);
  assert.equal((await get('127.0.0.1', moved.json.containerPort, '/quorvel-plugin.json')).status, 200);
  // The new port is the one it keeps from now on.
  await svc.request('POST', '/plugins/local/bare/stop');
  assert.equal((await svc.request('POST', '/plugins/local/bare/start')).json.containerPort, moved.json.containerPort);

  // The plugins folder cannot be taken, or removed, as an environment.
  assert.equal((await svc.request('POST', '/containers', { projectId: 'plugins' })).status, 400);
  assert.equal((await svc.request('DELETE', '/containers/plugins')).status, 400);
  assert.equal((await svc.request('GET', '/files/plugins/tree')).status, 400);
  assert.ok(fs.existsSync(folder));
});
