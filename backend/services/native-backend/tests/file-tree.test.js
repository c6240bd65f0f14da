// The tree listing: its order and entry rules on a small tree, and the same listing when a large tree is
// sent in many chunks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { text } from 'node:stream/consumers';
import { treeJsonStream } from '../src/shared/file-tree/index.js';
import { makeTree } from './helpers/fixtures.js';

const list = async (root, options) => JSON.parse(await text(treeJsonStream(root, '.', options))).entries;
const short = (entries) => entries.map((e) => `${e.type[0]} ${e.path} <${e.parent}`);

function tempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-tree-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test('folder by folder, depth first in name order; links shown as their target, never walked', async (t) => {
  const root = makeTree(tempDir(t), {
    'b.txt': '',
    'a/z.txt': '',
    'a/y/x.txt': '',
    'B/k.txt': '',
    '.env': '',
    '.git/HEAD': '',
    'c/': null,
  });
  fs.symlinkSync(path.join(root, 'a'), path.join(root, 'link-to-a'));
  fs.symlinkSync(path.join(root, 'missing'), path.join(root, 'dangling'));

  assert.deepEqual(short(await list(root, { showHidden: true })), [
    'f ./.env <.',
    'd ./.git <.',
    'd ./B <.',
    'd ./a <.',
    'f ./b.txt <.',
    'd ./c <.',
    'f ./dangling <.',
    'd ./link-to-a <.',
    'f ./B/k.txt <./B',
    'd ./a/y <./a',
    'f ./a/z.txt <./a',
    'f ./a/y/x.txt <./a/y',
  ]);
  assert.deepEqual(short(await list(root)), [
    'd ./B <.',
    'd ./a <.',
    'f ./b.txt <.',
    'd ./c <.',
    'f ./dangling <.',
    'd ./link-to-a <.',
    'f ./B/k.txt <./B',
    'd ./a/y <./a',
    'f ./a/z.txt <./a',
    'f ./a/y/x.txt <./a/y',
  ]);
  assert.deepEqual(await list(path.join(root, 'c')), []);
});

// The listing as one thread writes it, to compare against.
function expectedListing(dir, dot, showHidden) {
  const names = fs.readdirSync(dir, { withFileTypes: true }).filter((d) => showHidden || !d.name.startsWith('.'));
  names.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const prefix = dot === '.' ? './' : `${dot}/`;
  const own = names.map((d) => ({
    name: d.name,
    path: prefix + d.name,
    type: d.isDirectory() ? 'directory' : 'file',
    parent: dot,
  }));
  return [
    ...own,
    ...names.filter((d) => d.isDirectory()).flatMap((d) => expectedListing(path.join(dir, d.name), prefix + d.name, showHidden)),
  ];
}

test('a large, uneven tree comes out whole and in order', async (t) => {
  const root = tempDir(t);
  // Wide folders, deep chains, a few large folders late in the listing, odd names.
  const spec = {};
  for (let i = 0; i < 40; i++) for (let j = 0; j < 30; j++) spec[`wide/w${i}/f${j}.txt`] = '';
  for (let i = 0; i < 200; i++) spec[`deep/${'n/'.repeat(i % 25)}leaf${i}.txt`] = '';
  for (let i = 0; i < 3; i++) for (let j = 0; j < 1500; j++) spec[`zz${i}/file${j}`] = '';
  Object.assign(spec, {
    'odd/quote".txt': '',
    'odd/back\\slash': '',
    'odd/tab\there': '',
    'odd/new\nline': '',
    'odd/ünï©ødé 😀.md': '',
    // A name holding the text between two names of a JSON list; quotes in a folder's own path.
    'odd/a","b': '',
    'odd/"q\\"/in.txt': '',
    'odd/.hidden/x': '',
  });
  makeTree(root, spec);

  for (const showHidden of [false, true]) {
    const entries = await list(root, { showHidden });
    assert.equal(entries.length, expectedListing(root, '.', showHidden).length);
    assert.deepEqual(entries, expectedListing(root, '.', showHidden));
  }
});
