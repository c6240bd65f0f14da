import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DragDropEvent } from '@zelvo/api/webview';
import { createDesktopDrop, droppedName, importContent } from './desktopDrop';

type Handler = (event: { payload: DragDropEvent }) => void;

// A folder row, the tree's empty area and the rest of the page; the pointer hits by page point.
function layOut(): void {
  document.body.innerHTML = `
    <div class="file-tree" id="tree">
      <div class="file-tree-node" data-path="./src/lib"><div class="tree-item directory" id="lib-row"><span id="lib-name">lib</span></div></div>
    </div>
    <div id="elsewhere"></div>`;
  const hits: Record<string, string> = { '200,150': 'lib-name', '50,400': 'tree' };
  document.elementFromPoint = (x: number, y: number) => document.getElementById(hits[`${x},${y}`] ?? 'elsewhere');
}

function setUp(readFile: (path: string) => Promise<Uint8Array>) {
  let handler: Handler = () => undefined;
  const deps = {
    subscribe: vi.fn(async (h: Handler) => {
      handler = h;
      return vi.fn();
    }),
    readFile: vi.fn(readFile),
    environmentId: () => 'env-1',
    setDropTarget: vi.fn(),
    importFile: vi.fn(async () => undefined),
    refreshTree: vi.fn(async () => undefined),
    devicePixelRatio: () => 2,
  };
  const drop = createDesktopDrop(deps);
  const send = (type: DragDropEvent['type'], x: number, y: number, paths: string[] = []) =>
    handler({ payload: { type, paths, position: { x, y } } });
  return { drop, deps, send };
}

const bytes = (text: string) => new TextEncoder().encode(text);
const ghost = () => document.querySelector<HTMLElement>('.drag-ghost');

beforeEach(layOut);
afterEach(() => vi.restoreAllMocks());

describe('files dropped from the desktop', () => {
  it('turns device pixels into page points: at a ratio of 2, (400, 300) is the row under (200, 150)', async () => {
    const { drop, deps, send } = setUp(async () => bytes('x'));
    await drop.start();
    send('over', 400, 300, ['/home/u/a.md', '/home/u/b.png']);
    expect(deps.setDropTarget).toHaveBeenLastCalledWith('./src/lib');
    expect(drop.state).toEqual({ active: true, target: './src/lib', count: 2 });
    expect([ghost()?.textContent, ghost()?.style.left, ghost()?.style.top]).toEqual([
      'insert_drive_file2 files',
      '215px',
      '165px',
    ]);

    // Over the empty area the tree lights up by its own mark; the store's target stays.
    deps.setDropTarget.mockClear();
    send('over', 100, 800);
    expect(drop.state).toEqual({ active: true, target: '.', count: 1 });
    expect(ghost()?.textContent).toBe('insert_drive_file1 file');
    expect(deps.setDropTarget).not.toHaveBeenCalled();

    send('over', 900, 900);
    expect(drop.state.target).toBe(null);
    expect(deps.setDropTarget).toHaveBeenLastCalledWith(null);
  });

  it('clears ghost, target and highlight when the drag leaves the window', async () => {
    const { drop, deps, send } = setUp(async () => bytes('x'));
    await drop.start();
    send('over', 400, 300);
    send('leave', 0, 0);
    expect(drop.state).toEqual({ active: false, target: null, count: 0 });
    expect(ghost()).toBe(null);
    expect(deps.setDropTarget).toHaveBeenLastCalledWith(null);
    expect(deps.importFile).not.toHaveBeenCalled();
  });

  it('imports one file after the other into the folder; a failure is logged and the next goes on', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { drop, deps, send } = setUp(async (path) => {
      if (path.endsWith('folder')) throw new Error('failed to read /desk/folder: is a directory');
      return path.endsWith('.png') ? new Uint8Array([0x89, 0x50, 0x4e, 0x47]) : bytes('# Notes\n');
    });
    await drop.start();
    send('over', 400, 300, ['/desk/folder', '/desk/notes.md', '/desk/logo.png']);
    await drop.handle({
      payload: { type: 'drop', paths: ['/desk/folder', '/desk/notes.md', '/desk/logo.png'], position: { x: 400, y: 300 } },
    });
    expect(deps.readFile.mock.calls.map(([path]) => path)).toEqual(['/desk/folder', '/desk/notes.md', '/desk/logo.png']);
    expect(deps.importFile.mock.calls).toEqual([
      ['env-1', './src/lib/notes.md', '# Notes\n', false],
      ['env-1', './src/lib/logo.png', 'iVBORw==', true],
    ]);
    expect(errors).toHaveBeenCalledWith('[CodeNav] Failed to import file:', expect.any(Error));
    expect(deps.refreshTree).toHaveBeenCalledWith('env-1');
    expect(drop.state.active).toBe(false);
    expect(ghost()).toBe(null);
  });

  it('imports at the root, and nothing when the drop misses the tree', async () => {
    const { drop, deps } = setUp(async () => bytes('x'));
    await drop.start();
    await drop.handle({ payload: { type: 'drop', paths: ['/desk/a.txt'], position: { x: 100, y: 800 } } });
    expect(deps.importFile).toHaveBeenCalledWith('env-1', './a.txt', 'x', false);
    await drop.handle({ payload: { type: 'drop', paths: ['/desk/b.txt'], position: { x: 10, y: 10 } } });
    expect(deps.importFile).toHaveBeenCalledTimes(1);
  });

  it('leaves no listener when it is stopped before the listener is set up', async () => {
    const { drop, deps } = setUp(async () => bytes('x'));
    const started = drop.start();
    drop.stop();
    await started;
    const unlisten = await deps.subscribe.mock.results[0]!.value;
    expect(unlisten).toHaveBeenCalled();
  });

  it.each([
    ['/home/u/notes.md', 'notes.md'],
    ['notes.md', 'notes.md'],
  ])('names a dropped %s %s', (source, name) => {
    expect(droppedName(source)).toBe(name);
  });

  it('keeps a "text" file that is no UTF-8 as its bytes', () => {
    expect(importContent('a.txt', new Uint8Array([0xff, 0xfe]))).toEqual({ content: '//4=', isBase64: true });
    expect(importContent('App.vue', bytes('<template/>'))).toEqual({ content: '<template/>', isBase64: false });
    expect(importContent('Makefile', bytes('all:'))).toEqual({ content: 'YWxsOg==', isBase64: true });
  });
});
