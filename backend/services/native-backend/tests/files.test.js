import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { gunzipSync } from 'node:zlib';
import { startService } from './helpers/server.js';
import { makeProject } from './helpers/fixtures.js';

const TREE = {
  'README.md': '# hi\n',
  '.env': 'SECRET=1\n',
  'src/main.js': 'main\n',
  'src/lib/util.js': 'util\n',
  'src/.hidden/inner.txt': 'x',
  '.git/HEAD': 'ref: refs/heads/main\n',
  '.git/objects/ab/cd': 'obj',
  'docs/': null,
};

const names = (entries) => entries.map((e) => `${e.type[0]} ${e.path} <${e.parent}`).sort();

test('files endpoints on a small tree', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const root = makeProject(svc.home, 'proj', TREE);
  const get = (p) => svc.request('GET', p);
  const post = (p, body) => svc.request('POST', p, body);

  await t.test('tree: flat entries with parents; hidden names only when asked; .git contents never', async () => {
    const plain = await get('/files/proj/tree');
    assert.equal(plain.status, 200);
    assert.deepEqual(names(plain.json.entries), [
      'd ./docs <.',
      'd ./src <.',
      'd ./src/lib <./src',
      'f ./README.md <.',
      'f ./src/lib/util.js <./src/lib',
      'f ./src/main.js <./src',
    ]);
    const main = plain.json.entries.find((e) => e.path === './src/main.js');
    assert.deepEqual(main, { name: 'main.js', path: './src/main.js', type: 'file', parent: './src' });

    const hidden = await get('/files/proj/tree?showHidden=true');
    assert.deepEqual(
      names(hidden.json.entries).filter((n) => /\/\./.test(n)),
      ['d ./.git <.', 'd ./src/.hidden <./src', 'f ./.env <.', 'f ./src/.hidden/inner.txt <./src/.hidden'],
    );
    // Each entry's parent is "." or another entry of the listing, so the page can build the tree.
    const dirs = new Set(['.', ...hidden.json.entries.filter((e) => e.type === 'directory').map((e) => e.path)]);
    for (const e of hidden.json.entries) assert.ok(dirs.has(e.parent), e.path);

    const sub = await get('/files/proj/tree?path=%2Fsrc');
    assert.deepEqual(names(sub.json.entries), ['d ./src/lib <./src', 'f ./src/lib/util.js <./src/lib', 'f ./src/main.js <./src']);
  });

  await t.test('tree: compressed for a client that takes gzip, the same text once decoded', async () => {
    const plain = await get('/files/proj/tree?showHidden=true');
    assert.equal(plain.headers.get('content-encoding'), null);
    for (const accept of ['gzip, deflate', 'br, GZIP']) {
      const packed = await svc.request('GET', '/files/proj/tree?showHidden=true', undefined, { 'Accept-Encoding': accept });
      assert.equal(packed.status, 200);
      assert.equal(packed.headers.get('content-encoding'), 'gzip');
      assert.match(packed.headers.get('vary'), /Accept-Encoding/);
      assert.equal(gunzipSync(packed.body).toString('utf8'), plain.text);
    }
    // An error is answered as before, plainly.
    const missing = await svc.request('GET', '/files/proj/tree?path=nope', undefined, { 'Accept-Encoding': 'gzip' });
    assert.equal(missing.status, 404);
    assert.ok(missing.json.error);
  });

  await t.test('stat, read, write, mkdir', async () => {
    const st = await get('/files/proj/stat?path=src%2Fmain.js');
    assert.equal(st.json.size, 5);
    assert.equal(st.json.fullPath, path.join(root, 'src', 'main.js'));
    // "./x", "/x" and "x" name the same file.
    for (const p of ['./README.md', '/README.md', 'README.md']) {
      assert.equal((await get(`/files/proj/read?path=${encodeURIComponent(p)}`)).json.content, '# hi\n', p);
    }
    assert.equal((await post('/files/proj/write', { path: 'new/deep/file.txt', content: 'é\n' })).status, 200);
    assert.equal(fs.readFileSync(path.join(root, 'new/deep/file.txt'), 'utf8'), 'é\n');
    assert.equal((await post('/files/proj/write', { path: 'src', content: 'x' })).status, 409);
    assert.equal((await post('/files/proj/mkdir', { path: 'made/here' })).status, 200);
    assert.ok(fs.statSync(path.join(root, 'made/here')).isDirectory());
    assert.equal((await post('/files/proj/mkdir', { path: 'README.md' })).status, 409);
    assert.equal((await get('/files/proj/read?path=nope.txt')).status, 404);
    assert.equal((await get('/files/proj/read?path=src')).status, 400);
  });

  await t.test('move, copy and delete; never onto an existing path', async () => {
    const cases = [
      { op: 'copy', from: 'src/main.js', to: 'copy/main.js', status: 200 },
      { op: 'copy', from: 'src', to: 'src-copy', status: 200 },
      { op: 'move', from: 'copy/main.js', to: 'moved.js', status: 200 },
      { op: 'move', from: 'moved.js', to: 'README.md', status: 409 },
      { op: 'copy', from: 'src/main.js', to: 'README.md', status: 409 },
      { op: 'move', from: 'src', to: 'src-copy', status: 409 },
      { op: 'move', from: 'src', to: 'src/lib/inside', status: 400 },
      { op: 'move', from: 'missing.txt', to: 'x.txt', status: 404 },
      { op: 'move', from: '/', to: 'x', status: 400 },
    ];
    for (const c of cases) {
      const r = await post(`/files/proj/${c.op}`, { from: c.from, to: c.to });
      assert.equal(r.status, c.status, `${c.op} ${c.from} -> ${c.to}: ${r.text}`);
      if (c.status !== 200) assert.equal(typeof r.json.error, 'string');
    }
    assert.equal(fs.readFileSync(path.join(root, 'README.md'), 'utf8'), '# hi\n');
    assert.equal(fs.readFileSync(path.join(root, 'moved.js'), 'utf8'), 'main\n');
    assert.equal(fs.readFileSync(path.join(root, 'src-copy/lib/util.js'), 'utf8'), 'util\n');
    assert.ok(fs.existsSync(path.join(root, 'src/main.js')));

    // The page sends its JSON content type on body-less deletes too.
    const del = await svc.request('DELETE', '/files/proj?path=src-copy', undefined, { 'Content-Type': 'application/json' });
    assert.equal(del.status, 200, del.text);
    assert.ok(!fs.existsSync(path.join(root, 'src-copy')));
    assert.equal((await svc.request('DELETE', '/files/proj?path=src-copy')).status, 404);
    assert.equal((await svc.request('DELETE', '/files/proj?path=%2F')).status, 400);
    assert.ok(fs.existsSync(root));
  });

  await t.test('upload and bulk write base64 contents; a bad entry writes nothing', async () => {
    const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 1, 2, 255]);
    const up = await post('/files/proj/upload', { path: 'img/a.png', content: png.toString('base64'), encoding: 'base64' });
    assert.equal(up.status, 200);
    assert.deepEqual(fs.readFileSync(path.join(root, 'img/a.png')), png);

    const files = Array.from({ length: 50 }, (_, i) => ({
      path: `import/f${i}.txt`,
      content: Buffer.from(`file ${i}`).toString('base64'),
      encoding: 'base64',
    }));
    const bulk = await post('/files/proj/bulk', { files });
    assert.equal(bulk.status, 200, bulk.text);
    assert.equal(fs.readdirSync(path.join(root, 'import')).length, 50);
    assert.equal(fs.readFileSync(path.join(root, 'import/f49.txt'), 'utf8'), 'file 49');

    for (const bad of [
      [
        { path: 'batch2/ok.txt', content: 'b2s=' },
        { path: '../escape.txt', content: 'b2s=' },
      ],
      [
        { path: 'batch2/ok.txt', content: 'b2s=' },
        { path: 'batch2/bad.txt', content: '!!not base64!!' },
      ],
    ]) {
      const r = await post('/files/proj/bulk', { files: bad });
      assert.equal(r.status, 400, r.text);
    }
    assert.ok(!fs.existsSync(path.join(root, 'batch2')));
    assert.ok(!fs.existsSync(path.join(svc.home, 'Quorvel', 'escape.txt')));
  });

  await t.test('bearer: none passes, a live token passes, an unknown one gets 401', async () => {
    const tok = await svc.request('POST', '/terminal/token', undefined, {
      'X-GitHub-Token': 'gho_x',
      'Content-Type': 'application/json',
    });
    assert.equal(tok.status, 200, tok.text);
    assert.ok(tok.json.token.length >= 32 && tok.json.expiresIn > 300);
    const cases = [
      [undefined, 200],
      [`Bearer ${tok.json.token}`, 200],
      ['Bearer not-a-token', 401],
      ['Basic abc', 401],
    ];
    for (const [auth, status] of cases) {
      const r = await svc.request('GET', '/files/proj/tree', undefined, auth ? { Authorization: auth } : {});
      assert.equal(r.status, status, String(auth));
    }
    assert.equal((await svc.request('POST', '/terminal/token', undefined, {})).status, 401);
    assert.doesNotMatch(svc.stdout() + svc.stderr(), new RegExp(tok.json.token));
  });
});

test('json and raw viewers', async (t) => {
  const svc = await startService();
  t.after(() => svc.close());
  const root = makeProject(svc.home, 'v1', {
    'data/list.json': '[{"name":"Alice"},{"name":"Bob"}]',
    'data/broken.json': '{"a":',
    'pic.svg': '<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>',
    'blob.bin': 'xyz',
  });

  const got = await svc.request('GET', '/files/v1/json?path=data%2Flist.json');
  assert.deepEqual(got.json.data, [{ name: 'Alice' }, { name: 'Bob' }]);
  assert.equal((await svc.request('GET', '/files/v1/json?path=data%2Fbroken.json')).status, 422);

  const put = await svc.request('PUT', '/files/v1/json?path=data%2Flist.json', { data: [{ name: 'Carol', n: 1 }] });
  assert.equal(put.status, 200);
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(root, 'data/list.json'), 'utf8')), [{ name: 'Carol', n: 1 }]);
  assert.equal((await svc.request('PUT', '/files/v1/json?path=data%2Flist.json', { other: 1 })).status, 400);

  // The table viewer's form: the text as it stands, written back as it is sent, and only when it is JSON.
  const source = '\uFEFF[\n\t{"n": 12345678901234567890, "f": 1.10}\n]';
  fs.writeFileSync(path.join(root, 'data/exact.json'), source);
  const asText = await svc.request('GET', '/files/v1/json?path=data%2Fexact.json&format=text');
  assert.deepEqual(asText.json, { text: source });
  const edited = source.replace('1.10', '2.50');
  assert.equal((await svc.request('PUT', '/files/v1/json?path=data%2Fexact.json', { text: edited })).status, 200);
  assert.equal(fs.readFileSync(path.join(root, 'data/exact.json'), 'utf8'), edited);
  for (const [body, status] of [
    [{ text: '[1,' }, 422],
    [{ text: 7 }, 400],
  ]) {
    const refused = await svc.request('PUT', '/files/v1/json?path=data%2Fexact.json', body);
    assert.equal(refused.status, status, JSON.stringify(body));
    assert.equal(typeof refused.json.error, 'string');
  }
  assert.equal(fs.readFileSync(path.join(root, 'data/exact.json'), 'utf8'), edited);

  // Nesting past the limit is a clear refusal in every form, not a failure of the service; at the
  // limit it is served. Brackets inside strings do not count.
  const nested = (levels) => '['.repeat(levels) + ']'.repeat(levels);
  fs.writeFileSync(path.join(root, 'data/deep.json'), nested(20000));
  fs.writeFileSync(path.join(root, 'data/limit.json'), `[${'"[[[[",'.repeat(3)}${nested(999)}]`);
  const deepMessage = 'Cannot show data/deep.json: its arrays and objects are nested more than 1000 levels deep';
  for (const query of ['', '&format=text']) {
    const deep = await svc.request('GET', `/files/v1/json?path=data%2Fdeep.json${query}`);
    assert.deepEqual([deep.status, deep.json], [422, { error: deepMessage }], query);
    assert.equal((await svc.request('GET', `/files/v1/json?path=data%2Flimit.json${query}`)).status, 200, query);
  }
  const deepPut = await svc.request('PUT', '/files/v1/json?path=data%2Fdeep.json', `{"text": ${JSON.stringify(nested(20000))}}`);
  assert.deepEqual([deepPut.status, deepPut.json], [422, { error: deepMessage }]);
  const deepData = await svc.request('PUT', '/files/v1/json?path=data%2Fdeep.json', `{"data": ${nested(20000)}}`);
  assert.deepEqual([deepData.status, deepData.json], [422, { error: deepMessage }]);

  const cases = [
    ['pic.svg', 'image/svg+xml'],
    ['blob.bin', 'application/octet-stream'],
  ];
  for (const [file, type] of cases) {
    const r = await svc.request('GET', `/files/v1/raw?path=${file}`);
    assert.equal(r.status, 200);
    assert.equal(r.headers.get('content-type'), type);
    assert.equal(r.headers.get('x-content-type-options'), 'nosniff');
    assert.match(r.headers.get('content-security-policy'), /sandbox/);
    assert.match(r.headers.get('content-security-policy'), /default-src 'none'/);
    assert.deepEqual(r.body, fs.readFileSync(path.join(root, file)));
  }
  const missing = await svc.request('GET', '/files/v1/raw?path=none.png');
  assert.equal(missing.status, 404);
  assert.equal(typeof missing.json.error, 'string');
});
