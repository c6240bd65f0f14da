import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page, Request } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness } from './harness';
import { inStores, makeWorkingCopy, notices, openOnWorkingCopy, row, rowPaths, type WorkingCopy } from './codeFixture';

const shot = (page: Page, name: string) => page.screenshot({ path: join(shotsDir, `code-explorer-${name}.png`) });

let h: PageHarness;
let copy: WorkingCopy;
const moves: unknown[] = [];

beforeAll(async () => {
  h = await startPageHarness();
  await h.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: h.origin });
  copy = makeWorkingCopy(h, 'env-explorer');
  const files: Record<string, string> = {
    '.env': 'KEY=1\n',
    '.gitignore': 'dist/\n',
    Makefile: 'all:\n',
    'a.txt': 'a\n',
    'B.md': '# B\n',
    'b.ts': 'export const b = 0;\n',
    'archive.tar.gz': 'not really\n',
    'src/a.ts': 'export const a = 1;\n',
    'src/b.ts': 'export const b = 1;\n',
    'src/lib/util.ts': 'export {};\n',
    'docs/readme.md': '# Docs\n',
  };
  for (const [path, content] of Object.entries(files)) copy.write(path, content);
  copy.git('add', '-A');
  copy.git('commit', '-q', '-m', 'Start');
  copy.write('src/a.ts', 'export const a = 2;\n');
  copy.write('new.txt', 'new\n');
  copy.write('B.md', '# B changed\n');
  copy.git('add', 'B.md');
  h.page.on('request', (request: Request) => {
    if (request.url().endsWith('/files/env-explorer/move')) moves.push(request.postDataJSON());
  });
  await openOnWorkingCopy(h, copy);
});
afterAll(async () => {
  await h?.close();
});

const tool = (label: string) => h.page.locator(`.code-nav__toolbar [aria-label="${label}"]`);
const menuEntry = (label: string) =>
  h.page
    .locator('.tree-menu .q-item')
    .filter({ has: h.page.locator('.q-item__section--main', { hasText: new RegExp(`^${label}$`) }) });

async function chooseFromMenu(path: string, label: string): Promise<void> {
  // The menu chosen from before may still be fading out; the next one is the only one.
  await expect.poll(() => h.page.locator('.tree-menu').count()).toBe(0);
  await row(h.page, path).click({ button: 'right' });
  await menuEntry(label).click();
}

async function answerPrompt(value: string, button: string): Promise<void> {
  const dialog = h.page.locator('.q-dialog');
  await dialog.locator('input').fill(value);
  await dialog.getByRole('button', { name: button }).click();
  await dialog.waitFor({ state: 'detached' });
}

const noticeSaying = (text: string) => h.page.locator('.q-notification__message', { hasText: text }).first().waitFor();
const treeHas = (path: string) => expect.poll(async () => (await rowPaths(h.page)).includes(path)).toBe(true);

describe('explorer', () => {
  it('lists folders first, then names in locale order, hides dot-names on request, and marks changes', async () => {
    expect(await rowPaths(h.page)).toEqual([
      './.git',
      './docs',
      './src',
      './.env',
      './.gitignore',
      './a.txt',
      './archive.tar.gz',
      './B.md',
      './b.ts',
      './Makefile',
      './new.txt',
    ]);
    await row(h.page, './src').click();
    await h.page.locator('.file-tree-node[data-path="./src/a.ts"]').waitFor();
    // The rows come with the tree; their marks once the git status that follows it has answered.
    const marks = () =>
      h.page.locator('.tree-item.file').evaluateAll((rows) =>
        rows
          .map((r) => ({
            path: r.parentElement!.getAttribute('data-path'),
            mark: r.querySelector('.tree-mark')?.textContent ?? '',
            classes: ['modified', 'added', 'deleted'].filter((c) => r.classList.contains(c)).join(' '),
          }))
          .filter((r) => r.mark),
      );
    await expect.poll(marks).toEqual([
      { path: './src/a.ts', mark: 'M', classes: 'modified' },
      { path: './B.md', mark: 'M', classes: 'modified' },
      { path: './new.txt', mark: 'U', classes: 'added' },
    ]);
    await h.page.locator('.code-nav__watching').count();
    await shot(h.page, 'tree');

    await tool('Hide hidden files').click();
    expect(await rowPaths(h.page)).not.toContain('./.env');
    expect((await rowPaths(h.page)).filter((p) => p.split('/').pop()!.startsWith('.'))).toEqual([]);
    await tool('Show hidden files').click();
    await treeHas('./.env');

    await tool('Expand All').click();
    await h.page.locator('.file-tree-node[data-path="./src/lib/util.ts"]').waitFor();
    await tool('Collapse All').click();
    await expect.poll(() => h.page.locator('.file-tree-node[data-path="./src/a.ts"]').count()).toBe(0);
  });

  it('creates files and folders at the root, refusing names that leave it or exist', async () => {
    const dialog = h.page.locator('[data-dialog="New File"]');
    const field = dialog.locator('input');
    const error = dialog.locator('.q-field__messages');
    await tool('New File').click();
    await dialog.waitFor();
    expect(await dialog.innerText()).toContain('Location: root');
    expect(await dialog.getByRole('button', { name: 'Create' }).isDisabled()).toBe(true);
    for (const [name, text] of [
      ['../escape.txt', 'must not contain ".."'],
      ['/etc/passwd', 'must not be an absolute path'],
      ['a.txt', '"a.txt" already exists'],
    ]) {
      await field.fill(name!);
      await field.press('Enter');
      await expect.poll(() => error.innerText()).toContain(text);
      expect(await dialog.isVisible()).toBe(true);
    }
    expect(existsSync(join(copy.dir, '..', 'escape.txt'))).toBe(false);
    expect(readFileSync(join(copy.dir, 'a.txt'), 'utf8')).toBe('a\n');

    await field.fill('notes/todo.md');
    await dialog.getByRole('button', { name: 'Create' }).click();
    await dialog.waitFor({ state: 'detached' });
    await treeHas('./notes');
    expect(readFileSync(join(copy.dir, 'notes', 'todo.md'), 'utf8')).toBe('');
    expect(await inStores(h.page, 'return store.activeFilePath')).toBe('notes/todo.md');

    await tool('New Folder').click();
    const folderDialog = h.page.locator('[data-dialog="New Folder"]');
    await folderDialog.locator('input').fill('assets');
    await folderDialog.locator('input').press('Enter');
    await folderDialog.waitFor({ state: 'detached' });
    await treeHas('./assets');
  });

  it('renames, duplicates, copies paths and deletes through the row menus, with the service refusals as notices', async () => {
    await chooseFromMenu('./a.txt', 'Rename');
    const renameDialog = h.page.locator('.q-dialog');
    expect(await renameDialog.innerText()).toContain('Enter new name for "a.txt"');
    // The field has the keyboard with the whole name selected, so typing replaces it.
    const field = renameDialog.locator('input');
    await expect
      .poll(() =>
        field.evaluate((input: HTMLInputElement) => [input === document.activeElement, input.selectionStart, input.selectionEnd]),
      )
      .toEqual([true, 0, 'a.txt'.length]);
    for (const name of ['../a.txt', '/tmp/a.txt']) {
      await renameDialog.locator('input').fill(name);
      await expect.poll(() => renameDialog.getByRole('button', { name: 'Rename' }).isDisabled()).toBe(true);
    }
    await answerPrompt('B.md', 'Rename');
    await noticeSaying('Failed to rename: Destination already exists: ./B.md');
    expect(readFileSync(join(copy.dir, 'B.md'), 'utf8')).toBe('# B changed\n');
    expect(await rowPaths(h.page)).toContain('./a.txt');

    await chooseFromMenu('./a.txt', 'Rename');
    await answerPrompt('c.txt', 'Rename');
    await noticeSaying('Renamed to "c.txt"');
    await treeHas('./c.txt');
    expect(await rowPaths(h.page)).not.toContain('./a.txt');

    await chooseFromMenu('./.env', 'Duplicate');
    await noticeSaying('Created ".env-copy"');
    await treeHas('./.env-copy');
    await chooseFromMenu('./.env', 'Duplicate');
    await noticeSaying('Failed to duplicate: Destination already exists: ./.env-copy');
    await chooseFromMenu('./archive.tar.gz', 'Duplicate');
    await treeHas('./archive.tar-copy.gz');

    const clipboard = () => h.page.evaluate(() => navigator.clipboard.readText());
    await row(h.page, './docs').click();
    await chooseFromMenu('./docs/readme.md', 'Copy Path');
    await expect.poll(clipboard).toBe('/home/developer/project/docs/readme.md');
    await chooseFromMenu('./docs/readme.md', 'Copy Relative Path');
    await expect.poll(clipboard).toBe('./docs/readme.md');

    await chooseFromMenu('./src', 'Open Terminal Here');
    await chooseFromMenu('./c.txt', 'Open in Vim');
    const tabs = await inStores<Array<{ name: string; command: string }>>(
      h.page,
      'return store.terminalTabs.map((t) => ({ name: t.name, command: t.command }))',
    );
    expect(tabs).toEqual([
      { name: 'Terminal: src', command: "cd 'src'" },
      { name: 'vim: c.txt', command: "vim 'c.txt'" },
    ]);

    const deletions = (url: URL) => url.pathname === '/files/env-explorer';
    await h.page.route(deletions, (route) =>
      route.request().method() === 'DELETE' ? route.fulfill({ status: 500, json: { error: 'disk says no' } }) : route.fallback(),
    );
    await chooseFromMenu('./docs', 'Delete Folder');
    expect(await h.page.locator('.q-dialog').innerText()).toContain(
      'Are you sure you want to delete "docs"? This will delete all contents.',
    );
    await h.page.locator('.q-dialog').getByRole('button', { name: 'Delete' }).click();
    await noticeSaying('Failed to delete folder: disk says no');
    await h.page.unroute(deletions);
    expect(existsSync(join(copy.dir, 'docs', 'readme.md'))).toBe(true);

    await chooseFromMenu('./docs', 'Delete Folder');
    await h.page.locator('.q-dialog').getByRole('button', { name: 'Delete' }).click();
    await expect.poll(async () => (await rowPaths(h.page)).includes('./docs')).toBe(false);
    expect(existsSync(join(copy.dir, 'docs'))).toBe(false);
    await shot(h.page, 'menus');
    expect(await notices(h.page)).not.toContain('Unknown error');
  });
});

describe('dragging in the tree', () => {
  // Only the moves that drags raise.
  beforeAll(() => {
    moves.length = 0;
  });
  async function press(path: string): Promise<{ x: number; y: number }> {
    const box = (await row(h.page, path).boundingBox())!;
    const at = { x: box.x + 40, y: box.y + box.height / 2 };
    await h.page.mouse.move(at.x, at.y);
    await h.page.mouse.down();
    return at;
  }
  const ghosts = () => h.page.locator('.tree-drag-ghost').count();
  const bodyDragging = () => h.page.evaluate(() => document.body.classList.contains('file-dragging'));
  async function dragTo(from: string, to: { x: number; y: number }): Promise<void> {
    const start = await press(from);
    await h.page.mouse.move(start.x, start.y + 8, { steps: 2 });
    await h.page.mouse.move(to.x, to.y, { steps: 6 });
    await h.page.mouse.up();
  }
  const centreOf = async (path: string) => {
    const box = (await row(h.page, path).boundingBox())!;
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };

  it('starts a drag only past 5 px', async () => {
    await row(h.page, './src').click();
    await h.page.locator('.file-tree-node[data-path="./src/a.ts"]').waitFor();
    let at = await press('./src/a.ts');
    await h.page.mouse.move(at.x + 4, at.y);
    expect([await ghosts(), await bodyDragging()]).toEqual([0, false]);
    await h.page.mouse.up();

    at = await press('./src/a.ts');
    await h.page.mouse.move(at.x + 6, at.y);
    expect([await ghosts(), await bodyDragging()]).toEqual([1, true]);
    expect(await inStores(h.page, 'return store.draggingItem')).toEqual({ path: './src/a.ts', name: 'a.ts', type: 'file' });
    await shot(h.page, 'dragging');
    await h.page.mouse.up();
    expect([await ghosts(), await bodyDragging()]).toEqual([0, false]);
    expect(await inStores(h.page, 'return store.draggingItem')).toBe(null);
    expect(moves).toEqual([]);
  });

  it('moves nothing onto its own folder or into itself, and keeps the target', async () => {
    await dragTo('./src/a.ts', await centreOf('./src'));
    await tool('Expand All').click();
    const start = await press('./src');
    await h.page.mouse.move(start.x, start.y + 30, { steps: 3 });
    const lib = await centreOf('./src/lib');
    await h.page.mouse.move(lib.x, lib.y, { steps: 4 });
    expect(await inStores(h.page, 'return store.dropTargetPath')).toBe(null);
    const root = (await h.page.locator('.file-tree').boundingBox())!;
    await h.page.mouse.move(root.x + 30, root.y + root.height - 10, { steps: 4 });
    expect(await inStores(h.page, 'return store.dropTargetPath')).toBe('.');
    await h.page.mouse.move(lib.x, lib.y, { steps: 4 });
    expect(await inStores(h.page, 'return store.dropTargetPath')).toBe('.');
    await h.page.mouse.move(start.x + 200, 5);
    expect(await inStores(h.page, 'return store.dropTargetPath')).toBe(null);
    await h.page.mouse.up();
    expect(moves).toEqual([]);
  });

  it('moves a file dropped on the empty area to the root; a name taken there changes nothing', async () => {
    const root = (await h.page.locator('.file-tree').boundingBox())!;
    await dragTo('./src/a.ts', { x: root.x + 30, y: root.y + root.height - 10 });
    await expect.poll(() => moves).toEqual([{ from: './src/a.ts', to: './a.ts' }]);
    await treeHas('./a.ts');
    expect(existsSync(join(copy.dir, 'a.ts'))).toBe(true);

    await dragTo('./b.ts', await centreOf('./src'));
    await expect.poll(() => moves.length).toBe(2);
    expect(moves[1]).toEqual({ from: './b.ts', to: './src/b.ts' });
    await expect.poll(() => h.consoleLines.some((l) => l.includes('[CodeNav] Failed to move file:'))).toBe(true);
    expect(readFileSync(join(copy.dir, 'src', 'b.ts'), 'utf8')).toBe('export const b = 1;\n');
    expect(readFileSync(join(copy.dir, 'b.ts'), 'utf8')).toBe('export const b = 0;\n');
    expect(await rowPaths(h.page)).toEqual(expect.arrayContaining(['./b.ts', './src/b.ts']));
  });

  it('lets a view that takes tree items see the dragged item on its own release', async () => {
    await h.page.evaluate(() => {
      const pinia = (document.querySelector('#q-app') as any).__vue_app__.config.globalProperties.$pinia;
      const editor = document.createElement('div');
      editor.id = 'stand-in-editor';
      Object.assign(editor.style, {
        position: 'fixed',
        left: '500px',
        top: '300px',
        width: '200px',
        height: '120px',
        zIndex: '10',
      });
      editor.addEventListener('pointerup', () => {
        (window as any).seenOnRelease = JSON.parse(JSON.stringify(pinia._s.get('code-module').draggingItem));
      });
      document.body.appendChild(editor);
    });
    const box = (await h.page.locator('#stand-in-editor').boundingBox())!;
    await dragTo('./src/b.ts', { x: box.x + 100, y: box.y + 60 });
    expect(await h.page.evaluate(() => (window as any).seenOnRelease)).toEqual({
      path: './src/b.ts',
      name: 'b.ts',
      type: 'file',
    });
    expect(await inStores(h.page, 'return store.draggingItem')).toBe(null);
    expect(moves.length).toBe(2);
  });
});
