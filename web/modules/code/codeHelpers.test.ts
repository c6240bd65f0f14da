import { describe, expect, it } from 'vitest';
import { buildFileTree } from './fileTree';
import { commitMessage, mergeStatus } from './gitChanges';
import { languageForFile } from './language';
import { canonicalPath, workingCopyPieces } from './paths';
import { TreeEditor } from './treeEditor';
import type { FileTreeEntry } from '../../services/clients/files';
import type { FileTreeNode } from './types';

describe('languageForFile', () => {
  it.each([
    ['Makefile', 'makefile'],
    ['makefile', 'makefile'],
    ['MAKEFILE', 'makefile'],
    ['Dockerfile', 'dockerfile'],
    ['app.dockerfile', 'dockerfile'],
    ['README', 'plaintext'],
    ['a.TSX', 'typescript'],
    ['main.ts', 'typescript'],
    ['index.jsx', 'javascript'],
    ['page.htm', 'html'],
    ['style.scss', 'scss'],
    ['lib.h', 'c'],
    ['lib.hpp', 'cpp'],
    ['Program.cs', 'csharp'],
    ['ci.yml', 'yaml'],
    ['run.zsh', 'shell'],
    ['notes.mdx', 'markdown'],
    ['schema.gql', 'graphql'],
    ['App.vue', 'vue'],
    ['.gitignore', 'ignore'],
    ['.dockerignore', 'ignore'],
    ['.env', 'shell'],
    ['.env.local', 'shell'],
    ['.env.example', 'shell'],
    ['.env.production', 'plaintext'],
    ['config.env', 'shell'],
    ['trailing.', 'plaintext'],
    ['data.sqlite', 'plaintext'],
  ])('%s is %s', (name, language) => {
    expect(languageForFile(name)).toBe(language);
  });
});

const dir = (path: string, parent: string): FileTreeEntry => ({ name: path.split('/').pop()!, path, type: 'directory', parent });
const file = (path: string, parent: string): FileTreeEntry => ({ name: path.split('/').pop()!, path, type: 'file', parent });

// The tree as "name/" for folders and "name" for files, nested.
function shape(node: FileTreeNode): unknown {
  if (node.type === 'file') return node.name;
  return { [`${node.name}/`]: (node.children ?? []).map(shape) };
}

describe('buildFileTree', () => {
  it.each([
    {
      name: 'directories first, then names in locale order',
      entries: [file('./B.txt', '.'), file('./a.txt', '.'), dir('./src', '.'), file('./src/z.ts', './src'), dir('./lib', '.')],
      tree: { './': [{ 'lib/': [] }, { 'src/': ['z.ts'] }, 'a.txt', 'B.txt'] },
    },
    {
      name: 'an entry whose parent is not listed is dropped, with everything below it',
      entries: [
        file('./a.txt', '.'),
        dir('./gone/deep', './gone'),
        file('./gone/deep/x', './gone/deep'),
        file('./y', './nowhere'),
      ],
      tree: { './': ['a.txt'] },
    },
    {
      name: 'two directory entries with one path attach one node',
      entries: [dir('./src', '.'), file('./src/a.ts', './src'), dir('./src', '.'), file('./src/b.ts', './src')],
      tree: { './': [{ 'src/': ['a.ts', 'b.ts'] }] },
    },
    {
      name: 'children listed before their folder still land in it',
      entries: [file('./src/a.ts', './src'), dir('./src', '.')],
      tree: { './': [{ 'src/': ['a.ts'] }] },
    },
    { name: 'no entries give an empty root', entries: [], tree: { './': [] } },
  ])('$name', ({ entries, tree }) => {
    const root = buildFileTree(entries);
    expect([root.name, root.path, root.type]).toEqual(['.', '.', 'directory']);
    expect(shape(root)).toEqual(tree);
  });
});

describe('status merging', () => {
  it.each([
    {
      name: 'staged, unstaged and untracked entries keep the answer order',
      answer: {
        staged: [{ path: 'a', status: 'A' }],
        unstaged: [{ path: 'b', status: 'M' }],
        untracked: [{ path: 'c', status: '?' }],
      },
      merged: [
        ['a', 'A', true],
        ['b', 'M', false],
        ['c', '?', false],
      ],
    },
    {
      name: 'a path staged and changed again is unstaged, in its first place',
      answer: {
        staged: [
          { path: 'x', status: 'M' },
          { path: 'y', status: 'A' },
        ],
        unstaged: [{ path: 'x', status: 'M' }],
        untracked: [],
      },
      merged: [
        ['x', 'M', false],
        ['y', 'A', true],
      ],
    },
    {
      name: 'a path listed staged and untracked is unstaged',
      answer: { staged: [{ path: 'n.ts', status: 'A' }], unstaged: [], untracked: [{ path: 'n.ts', status: '?' }] },
      merged: [['n.ts', '?', false]],
    },
    {
      name: 'paths are keyed canonically and missing lists count as empty',
      answer: { unstaged: [{ path: './d/e', status: 'D' }] },
      merged: [['d/e', 'D', false]],
    },
  ])('$name', ({ answer, merged }) => {
    expect([...mergeStatus(answer)].map(([key, e]) => [key, e.status, e.staged])).toEqual(merged);
  });
});

describe('commit message', () => {
  it.each([
    ['  Fix  ', ' \n  ', 'Fix'],
    ['  Fix  ', 'Details', 'Fix\n\nDetails'],
    ['Fix', '  two\nlines \n', 'Fix\n\ntwo\nlines'],
    ['Fix', undefined, 'Fix'],
  ])('%j with %j', (summary, description, message) => {
    expect(commitMessage(summary, description)).toBe(message);
  });
});

describe('paths', () => {
  it.each([
    ['./src/a.ts', 'src/a.ts'],
    ['src/a.ts', 'src/a.ts'],
    ['.', '.'],
    ['./', ''],
    ['././x', './x'],
    ['.gitignore', '.gitignore'],
  ])('the canonical form of %j is %j', (path, canonical) => {
    expect(canonicalPath(path)).toBe(canonical);
  });

  it.each([
    ['src/a.ts', ['src', 'a.ts']],
    ['./src//a.ts', ['src', 'a.ts']],
    ['', null],
    ['/etc/passwd', null],
    ['../x', null],
    ['src/../../x', null],
    ['./', null],
  ])('a watched path %j gives %j', (path, pieces) => {
    expect(workingCopyPieces(path)).toEqual(pieces);
  });
});

describe('tree changes in place', () => {
  const tree = () =>
    buildFileTree([dir('./src', '.'), file('./src/b.ts', './src'), file('./README', '.'), file('./src/a.ts', './src')]);

  it('inserts sorted, makes missing folders, replaces a node of the same path, and refuses a file as parent', () => {
    const root = tree();
    const editor = new TreeEditor(root);
    const node = (path: string, type: 'file' | 'directory' = 'file'): FileTreeNode =>
      type === 'file' ? { name: path.split('/').pop()!, path, type } : { name: path.split('/').pop()!, path, type, children: [] };
    expect(editor.insert('src', node('./src/aa.ts'))).toBe(true);
    expect(editor.insert('src/new', node('./src/new/deep.ts'))).toBe(true);
    expect(editor.insert('.', node('./src', 'directory'))).toBe(true);
    expect(editor.insert('README', node('./README/x'))).toBe(false);
    expect(editor.insert('README/y', node('./README/y/z'))).toBe(false);
    expect(shape(root)).toEqual({ './': [{ 'src/': [] }, 'README'] });

    const again = tree();
    const second = new TreeEditor(again);
    second.insert('src/new', node('./src/new/deep.ts'));
    second.insert('src', node('./src/0.ts'));
    expect(shape(again)).toEqual({ './': [{ 'src/': [{ 'new/': ['deep.ts'] }, '0.ts', 'a.ts', 'b.ts'] }, 'README'] });
    expect(second.find('src/new/deep.ts')?.path).toBe('./src/new/deep.ts');
    expect(second.remove('src/new')).toBe(true);
    expect(second.find('src/new/deep.ts')).toBeUndefined();
    expect(second.remove('src/new')).toBe(false);
    expect(second.remove('nowhere/x')).toBe(false);
  });
});
