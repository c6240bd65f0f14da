import { test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startService } from './helpers/server.js';
import { confirmLocalFolder, copyFixturePlugin, writeLocalFolderRow } from './helpers/plugins.js';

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
  const expected = crypto
    .createHash('sha256')
    .update(Buffer.from(fs.readFileSync(bundle, 'utf8'), 'utf8'))
    .digest('hex');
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
  // A manifest that is a link out of the folder is not read: it could name any JSON file.
  const secret = path.join(svc.home, 'secret.json');
  fs.writeFileSync(secret, JSON.stringify({ id: 's', name: 'secret', version: '1', entry: 'e.js', token: 'do not read' }));
  fs.rmSync(path.join(broken, 'quorvel-plugin.json'), { force: true });
  fs.symlinkSync(secret, path.join(broken, 'quorvel-plugin.json'));
  assert.deepEqual(await validate(broken), { valid: false, error: `quorvel-plugin.json leads out of ${broken}` });
  for (const p of ['relative/folder', '']) {
    assert.equal((await svc.request('GET', `/plugins/local/validate?path=${encodeURIComponent(p)}`)).status, 400, p);
  }
});

test('local plugin reads: below ~/Quorvel or a folder the user confirmed, after symlinks, else 403', async (t) => {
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
  assert.equal((await read(svc, outsideManifest)).status, 403); // not confirmed yet
  // Rows of the plugins table, which any page script can write, name no folder that may be read:
  // not a plugin's own settings, not a local plugin's row, not even one for the root folder.
  fs.mkdirSync(path.join(home, '.ssh'));
  fs.writeFileSync(path.join(home, '.ssh', 'id_ed25519'), 'do not read');
  await svc.request('PUT', '/plugins/sneaky/settings', { settings: { localPath: outside } });
  assert.equal((await writeLocalFolderRow(svc, 'local-hello', '~/work/hello')).status, 200);
  assert.equal((await writeLocalFolderRow(svc, 'local-root', '/')).status, 200);
  for (const p of [outsideManifest, '~/.ssh/id_ed25519']) assert.equal((await read(svc, p)).status, 403, p);
  // Only a folder that holds a plugin can be confirmed.
  for (const folder of ['/', '~', '~/.ssh', '~/nowhere']) {
    const r = await confirmLocalFolder(svc, folder);
    assert.equal(r.status, 400, `${folder}: ${r.text}`);
    assert.match(r.json.error, /No quorvel-plugin\.json found/, folder);
  }
  assert.equal((await read(svc, '~/.ssh/id_ed25519')).status, 403);
  const confirmed = await confirmLocalFolder(svc, '~/work/hello/');
  assert.equal(confirmed.status, 200, confirmed.text);
  assert.deepEqual([confirmed.json.valid, confirmed.json.manifest.id], [true, 'hello']);
  const registered = await read(svc, outsideManifest);
  assert.equal(registered.status, 200, registered.text);
  // A link to the folder reads it too, as the folder itself.
  fs.symlinkSync(outside, path.join(home, 'hello-link'));
  assert.equal((await confirmLocalFolder(svc, '~/hello-link')).status, 200);
  assert.equal((await read(svc, '~/hello-link/quorvel-plugin.json')).status, 200);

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

  // A confirmed link pointed somewhere else serves nothing; a removed plugin's folder is read no more.
  fs.rmSync(path.join(home, 'hello-link'));
  fs.symlinkSync(path.join(home, 'secret'), path.join(home, 'hello-link'));
  assert.equal((await read(svc, '~/hello-link/key.txt')).status, 403);
  assert.equal((await svc.request('DELETE', `/plugins/local/folders?path=${encodeURIComponent('~/work/hello')}`)).status, 200);
  assert.equal((await read(svc, outsideManifest)).status, 403);
});

test('the local plugin folders added before the service kept its record are taken over once, when they hold a plugin', async (t) => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-home-'));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const plugin = copyFixturePlugin('hello', path.join(home, 'work', 'hello'));
  fs.mkdirSync(path.join(home, '.ssh'));
  fs.writeFileSync(path.join(home, '.ssh', 'config'), 'do not read');
  const first = await startService({ home });
  await writeLocalFolderRow(first, 'local-hello', plugin);
  await writeLocalFolderRow(first, 'local-ssh', '~/.ssh');
  await first.close();
  // A service from before the record: the rows are there, the record is not.
  fs.rmSync(path.join(home, '.local', 'share', 'quorvel', 'plugin-folders.json'));

  const second = await startService({ home });
  t.after(() => second.close());
  assert.equal((await read(second, path.join(plugin, 'quorvel-plugin.json'))).status, 200);
  assert.equal((await read(second, '~/.ssh/config')).status, 403);
  const record = path.join(home, '.local', 'share', 'quorvel', 'plugin-folders.json');
  assert.equal(fs.statSync(record).mode & 0o777, 0o600);
  // From now on rows are not taken over any more, not even for a folder that holds a plugin.
  const later = copyFixturePlugin('hello', path.join(home, 'work', 'later'));
  await writeLocalFolderRow(second, 'local-later', later);
  assert.equal((await read(second, path.join(later, 'quorvel-plugin.json'))).status, 403);
});
