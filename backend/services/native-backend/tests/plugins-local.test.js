import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { startService } from './helpers/server.js';
import { copyFixturePlugin, registerLocalFolder } from './helpers/plugins.js';

const read = (svc, p) => svc.request('GET', `/plugins/local/read?path=${encodeURIComponent(p)}&_t=${Date.now()}`);

test('local plugin validation reads the manifest of the folder and the hash of the bundle it names', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  copyFixturePlugin('hello', path.join(svc.home, 'Quorvel', 'env-1', 'plugin'));
  const broken = path.join(svc.home, 'elsewhere', 'broken');
  fs.mkdirSync(broken, { recursive: true });
  const validate = async (p) => {
    const r = await svc.request('GET', `/plugins/local/validate?path=${encodeURIComponent(p)}`);
    assert.equal(r.status, 200, r.text);
    return r.json;
  };

  const ok = await validate('~/Quorvel/env-1/plugin');
  assert.equal(ok.valid, true);
  assert.equal(ok.manifest.id, 'hello');
  assert.equal(ok.manifest.entry, './dist/index.js');
  // The hash of the bundle's text as UTF-8, as the page takes it of what it reads (a byte that is
  // no UTF-8 reads as U+FFFD there).
  const bundle = path.join(svc.home, 'Quorvel', 'env-1', 'plugin', 'dist', 'index.js');
  fs.appendFileSync(bundle, Buffer.from([0x2f, 0x2f, 0x20, 0xff, 0x0a]));
  const expected = crypto.createHash('sha256').update(Buffer.from(fs.readFileSync(bundle, 'utf8'), 'utf8')).digest('hex');
  assert.equal((await validate(path.join(svc.home, 'Quorvel', 'env-1', 'plugin'))).bundleHash, expected);
  // A bundle that is missing or outside the folder has no hash; the manifest is still valid.
  for (const entry of ['dist/missing.js', '../../env-1/plugin/dist/index.js']) {
    fs.writeFileSync(path.join(broken, 'quorvel-plugin.json'), JSON.stringify({ id: 'b', name: 'B', version: '1', entry }));
    const answer = await validate(broken);
    assert.deepEqual([answer.valid, answer.bundleHash], [true, undefined], entry);
  }

  const cases = [
    [null, `No quorvel-plugin.json found in ${broken}`],
    ['{ not json', 'Invalid manifest: not valid JSON'],
    ['[1]', 'Invalid manifest: not a JSON object'],
    [JSON.stringify({ id: 'x', name: '', entry: 'e.js' }), 'Invalid manifest: missing name, version'],
  ];
  for (const [text, error] of cases) {
    if (text === null) fs.rmSync(path.join(broken, 'quorvel-plugin.json'), { force: true });
    else fs.writeFileSync(path.join(broken, 'quorvel-plugin.json'), text);
    assert.deepEqual(await validate(broken), { valid: false, error }, String(text));
  }
  for (const p of ['relative/folder', '']) {
    assert.equal((await svc.request('GET', `/plugins/local/validate?path=${encodeURIComponent(p)}`)).status, 400, p);
  }
});

test('local plugin reads: below ~/Quorvel or a registered folder, after symlinks, else 403', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const home = svc.home;
  copyFixturePlugin('hello', path.join(home, 'Quorvel', 'env-1', 'plugin'));
  const outside = copyFixturePlugin('hello', path.join(home, 'work', 'hello'));
  fs.mkdirSync(path.join(home, 'secret'));
  fs.writeFileSync(path.join(home, 'secret', 'key.txt'), 'do not read');
  fs.symlinkSync(path.join(home, 'secret'), path.join(home, 'Quorvel', 'env-1', 'plugin', 'link-out'));
  fs.symlinkSync(path.join(home, 'secret', 'key.txt'), path.join(outside, 'key-link.txt'));

  const inside = await read(svc, '~/Quorvel/env-1/plugin/quorvel-plugin.json');
  assert.equal(inside.status, 200, inside.text);
  assert.equal(JSON.parse(inside.json.content).id, 'hello');
  assert.equal(inside.headers.get('cache-control'), 'no-store');
  assert.match((await read(svc, '~/Quorvel/env-1/plugin/dist/index.js')).json.content, /require\('vue'\)\.h/);

  const outsideManifest = path.join(outside, 'quorvel-plugin.json');
  assert.equal((await read(svc, outsideManifest)).status, 403); // not registered yet
  // What a plugin stores as its own settings names no folder.
  await svc.request('PUT', '/plugins/sneaky/settings', { settings: { localPath: outside } });
  assert.equal((await read(svc, outsideManifest)).status, 403);
  assert.equal((await registerLocalFolder(svc, 'local-hello', '~/work/hello')).status, 200);
  const registered = await read(svc, outsideManifest);
  assert.equal(registered.status, 200, registered.text);

  const refused = [
    ['~/Quorvel/env-1/plugin/link-out/key.txt', 403], // a symlink out of ~/Quorvel
    ['~/work/hello/key-link.txt', 403], // a symlink out of the registered folder
    ['~/work/hello/../../secret/key.txt', 403],
    ['~/secret/key.txt', 403],
    ['/etc/passwd', 403],
    ['~/work/other.txt', 403],
    ['Quorvel/env-1/plugin/quorvel-plugin.json', 400],
    ['~/Quorvel/env-1/plugin/missing.json', 404],
    ['~/Quorvel/env-1/plugin', 400],
  ];
  for (const [p, status] of refused) {
    const r = await read(svc, p);
    assert.equal(r.status, status, p);
    assert.equal(typeof r.json.error, 'string', p);
    assert.doesNotMatch(r.text, /do not read/, p);
  }
  assert.equal((await svc.request('GET', '/plugins/local/read')).status, 400);
});
