import { describe, expect, it } from 'vitest';
import type { FileTreeNode } from '../types';
import { treeRows } from './treeRows';

const dir = (path: string, children: FileTreeNode[]): FileTreeNode => ({
  name: path.split('/').pop()!,
  path,
  type: 'directory',
  children,
});
const file = (path: string): FileTreeNode => ({ name: path.split('/').pop()!, path, type: 'file' });

// ./src holds ./src/lib and a dot-file; ./docs is listed after a file, as a stale listing may leave it.
const root = dir('.', [
  file('./b.ts'),
  dir('./src', [file('./src/.env'), dir('./src/lib', [file('./src/lib/util.ts')]), file('./src/a.ts')]),
  file('./.gitignore'),
  dir('./docs', [file('./docs/readme.md')]),
]);
const shown = (open: string[], hidden: boolean) =>
  treeRows(root, (path) => open.includes(path), hidden).map((row) => `${'  '.repeat(row.depth)}${row.node.path}`);

describe('the explorer rows', () => {
  it.each<[string, string[], boolean, string[]]>([
    ['all closed', [], true, ['./docs', './src', './.gitignore', './b.ts']],
    ['an open folder inside a closed one shows nothing', ['./src/lib'], true, ['./docs', './src', './.gitignore', './b.ts']],
    [
      'open folders, depth by depth, folders first',
      ['./src', './src/lib'],
      true,
      ['./docs', './src', '  ./src/lib', '    ./src/lib/util.ts', '  ./src/.env', '  ./src/a.ts', './.gitignore', './b.ts'],
    ],
    ['hidden names left out at every depth', ['./src'], false, ['./docs', './src', '  ./src/lib', '  ./src/a.ts', './b.ts']],
  ])('%s', (_label, open, hidden, rows) => {
    expect(shown(open, hidden)).toEqual(rows);
  });
});
