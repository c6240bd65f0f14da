import { mount } from '@vue/test-utils';
import { describe, expect, it } from 'vitest';
import { defineComponent } from 'vue';
import type { FileTreeNode } from '../types';
import { fileColour, fileIcon, panelFileIcon } from './fileIcons';
import { gitMark, submoduleBadge, submoduleTooltip } from './gitMarks';
import { dropMove, nextDropTarget, useTreeDrag, type TreeDrag } from './treeDrag';
import {
  dialogLocation,
  duplicateName,
  newItemPath,
  parentPath,
  pathInFolder,
  refusedItemName,
  renamedPath,
  visibleChildren,
} from './treePaths';

const dir = (path: string, children: FileTreeNode[] = []): FileTreeNode => ({
  name: path.split('/').pop()!,
  path,
  type: 'directory',
  children,
});
const file = (path: string): FileTreeNode => ({ name: path.split('/').pop()!, path, type: 'file' });

describe('names and paths of the explorer actions', () => {
  it.each([
    ['a.txt', 'a-copy.txt'],
    ['.env', '.env-copy'],
    ['Makefile', 'Makefile-copy'],
    ['archive.tar.gz', 'archive.tar-copy.gz'],
    ['.env.local', '.env-copy.local'],
    ['trailing.', 'trailing-copy.'],
  ])('the copy of %s is %s', (name, copy) => {
    expect(duplicateName(name)).toBe(copy);
  });

  it.each([
    ['./src/a.ts', './src'],
    ['./a.ts', '.'],
    ['a.ts', '.'],
    ['src/lib/x', 'src/lib'],
  ])('the folder of %s is %s', (path, parent) => {
    expect(parentPath(path)).toBe(parent);
  });

  it.each([
    ['./src/a.ts', 'b.ts', './src/b.ts'],
    ['./a.ts', 'b.ts', './b.ts'],
    ['a.ts', 'b.ts', 'b.ts'],
  ])('renaming %s to %s gives %s', (path, name, renamed) => {
    expect(renamedPath(path, name)).toBe(renamed);
  });

  it('puts a dragged item at the root as ./<name> and into a folder below it', () => {
    expect([pathInFolder('.', 'a.ts'), pathInFolder('./src', 'a.ts')]).toEqual(['./a.ts', './src/a.ts']);
  });

  const tree = dir('.', [dir('./src', [file('./src/a.ts'), dir('./src/lib')]), file('./top.md')]);
  it.each([
    { selected: null, location: '' },
    { selected: '.', location: '' },
    { selected: './src', location: './src' },
    { selected: 'src/lib', location: 'src/lib' },
    { selected: './src/a.ts', location: './src' },
    { selected: './top.md', location: '' },
  ])('a selection of $selected creates in "$location"', ({ selected, location }) => {
    expect(dialogLocation(selected, tree)).toBe(location);
  });

  it('creates at the root by the name alone', () => {
    expect([newItemPath('', 'x.md'), newItemPath('./src', 'x.md')]).toEqual(['x.md', './src/x.md']);
  });

  it.each([
    ['notes/todo.md', null],
    ['..hidden', null],
    ['a..b', null],
    ['../x', 'The name must not contain ".."'],
    ['a/../../x', 'The name must not contain ".."'],
    ['..', 'The name must not contain ".."'],
    ['/etc/passwd', 'The name must not be an absolute path'],
    ['\\x', 'The name must not be an absolute path'],
  ])('the dialog name %s is refused with %s', (name, refusal) => {
    expect(refusedItemName(name)).toBe(refusal);
  });

  it('shows dot-names only with hidden files shown, folders first, names in locale order', () => {
    const folder = dir('.', [file('./b.md'), file('./.env'), dir('./src'), file('./A.md'), dir('./.git')]);
    expect(visibleChildren(folder, true).map((n) => n.path)).toEqual(['./.git', './src', './.env', './A.md', './b.md']);
    expect(visibleChildren(folder, false).map((n) => n.path)).toEqual(['./src', './A.md', './b.md']);
  });
});

describe('row icons and marks', () => {
  it.each([
    ['package.json', 'inventory_2', '#cbcb41'],
    ['tsconfig.json', 'settings_applications', '#cbcb41'],
    ['.gitignore', 'visibility_off', '#9e9e9e'],
    ['Dockerfile', 'directions_boat', '#9e9e9e'],
    ['README.md', 'description', '#519aba'],
    ['.env', 'lock', '#9e9e9e'],
    ['.env.local', 'lock', '#9e9e9e'],
    ['app.JSX', 'javascript', '#f7df1e'],
    ['main.ts', 'code', '#3178c6'],
    ['App.vue', 'web', '#42b883'],
    ['style.scss', 'css', '#cd6799'],
    ['Main.java', 'coffee', '#9e9e9e'],
    ['ci.yml', 'settings', '#cb171e'],
    ['run.sh', 'terminal', '#4eaa25'],
    ['logo.webp', 'image', '#9e9e9e'],
    ['schema.gql', 'hub', '#9e9e9e'],
    ['db.sql', 'storage', '#9e9e9e'],
    ['Makefile', 'description', '#9e9e9e'],
    ['json', 'description', '#9e9e9e'],
  ])('%s shows %s in %s', (name, icon, colour) => {
    expect([fileIcon(name), fileColour(name)]).toEqual([icon, colour]);
  });

  it.each([
    ['a.js', 'javascript', '#f7df1e'],
    ['package.json', 'data_object', '#cbcb41'],
    ['a.tsx', 'description', '#9e9e9e'],
    ['x.py', 'code', '#3776ab'],
  ])('the file panel shows %s as %s in %s', (name, icon, colour) => {
    expect(panelFileIcon(name)).toEqual({ icon, colour });
  });

  it.each([
    ['M', { mark: 'M', rowClass: 'modified', colour: '#e2c08d' }],
    ['A', { mark: 'A', rowClass: 'added', colour: '#89d185' }],
    ['?', { mark: 'U', rowClass: 'added', colour: '#89d185' }],
    ['D', { mark: 'D', rowClass: 'deleted', colour: '#f48771' }],
    ['R', { mark: 'R', colour: '#73c991' }],
    ['T', undefined],
    [undefined, undefined],
  ])('status %s marks the row %o', (status, mark) => {
    expect(gitMark(status)).toEqual(mark);
  });

  it('badges a submodule by its status and lists only counts above 0', () => {
    expect(submoduleBadge('diverged')).toEqual({ icon: 'sync_problem', colour: 'red' });
    expect(submoduleBadge('odd')).toEqual({ icon: 'account_tree', colour: 'grey' });
    const info = { name: 'lib', path: 'lib', url: '', branch: 'main', status: 'ahead' as const, ahead: 2, behind: 0 };
    expect(submoduleTooltip(info)).toEqual(['Subrepo: lib', 'Branch: main', 'Status: ahead', '2 commit(s) ahead']);
    expect(submoduleTooltip({ ...info, branch: '', ahead: 0, behind: 1 })).toEqual([
      'Subrepo: lib',
      'Status: ahead',
      '1 commit(s) behind',
    ]);
  });
});

describe('tree drag targets', () => {
  // ./src with ./src/lib and ./src/a.ts inside the tree area, and a place outside it.
  document.body.innerHTML = `
    <div class="file-tree">
      <div class="file-tree-node" data-path="./src">
        <div class="tree-item directory"><span id="src-row">src</span></div>
        <div class="children">
          <div class="file-tree-node" data-path="./src/lib"><div class="tree-item directory" id="lib-row">lib</div></div>
          <div class="file-tree-node" data-path="./src/a.ts"><div class="tree-item file" id="a-row">a.ts</div></div>
        </div>
      </div>
      <div id="empty"></div>
    </div>
    <div id="elsewhere"></div>`;
  const at = (id: string) => document.getElementById(id);

  it.each([
    { dragged: './src/a.ts', over: 'lib-row', before: null, after: './src/lib' },
    { dragged: './src/a.ts', over: 'src-row', before: '.', after: './src' },
    { dragged: './src', over: 'lib-row', before: null, after: null },
    { dragged: './src', over: 'lib-row', before: '.', after: '.' },
    { dragged: './src', over: 'src-row', before: '.', after: '.' },
    { dragged: './b.ts', over: 'lib-row', before: 'src/lib', after: 'src/lib' },
    { dragged: './b.ts', over: 'a-row', before: './src/lib', after: null },
    { dragged: './b.ts', over: 'a-row', before: '.', after: '.' },
    { dragged: './b.ts', over: 'empty', before: './src', after: '.' },
    { dragged: './b.ts', over: 'elsewhere', before: './src', after: null },
  ])('dragging $dragged over #$over turns $before into $after', ({ dragged, over, before, after }) => {
    expect(nextDropTarget(at(over), dragged, before)).toBe(after);
  });

  it.each([
    { item: './src/a.ts', target: '.', move: { from: './src/a.ts', to: './a.ts' } },
    { item: './src/a.ts', target: './src', move: null },
    { item: './src/a.ts', target: 'src', move: null },
    { item: './src/a.ts', target: './src/lib', move: { from: './src/a.ts', to: './src/lib/a.ts' } },
    { item: './src', target: './src/lib', move: null },
    { item: './src', target: './src', move: null },
    { item: './a.ts', target: '.', move: null },
    { item: './a.ts', target: null, move: null },
  ])('releasing $item over $target moves $move', ({ item, target, move }) => {
    const name = item.split('/').pop()!;
    expect(dropMove({ path: item, name, type: item.endsWith('.ts') ? 'file' : 'directory' }, target)).toEqual(move);
  });
});

describe('the tree drag', () => {
  const store = { dropTargetPath: null, startDrag() {}, setDropTarget() {}, endDrag() {} };
  const item = { path: './a.ts', name: 'a.ts', type: 'file' as const };

  function dragged(): TreeDrag {
    let drag!: TreeDrag;
    mount(defineComponent({ setup: () => ((drag = useTreeDrag(store, () => {})), () => null) }));
    drag.onPointerDown(new PointerEvent('pointerdown', { button: 0, clientX: 0, clientY: 0 }), item);
    document.dispatchEvent(new PointerEvent('pointermove', { clientX: 40, clientY: 0 }));
    document.dispatchEvent(new PointerEvent('pointerup', { clientX: 40, clientY: 0 }));
    return drag;
  }

  it('swallows the click its release reports, and only that one', async () => {
    const drag = dragged();
    expect([drag.acceptClick(), drag.acceptClick()]).toEqual([false, true]);
    // A release over another row reports no click: the next click, even one without a press, is taken.
    const other = dragged();
    await new Promise((resolve) => setTimeout(resolve));
    expect(other.acceptClick()).toBe(true);
  });
});
