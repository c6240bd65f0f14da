// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EditorState } from 'prosemirror-state';
import { markdownParser, markdownSerializer } from '../../markdown';
import { dropTransaction, isImageName, type DraggedEntry } from './fileDrop';

const entry = (path: string, type = 'file'): DraggedEntry => ({ path, name: path.split('/').pop()!, type });

function drop(markdown: string, pos: number, dragged: DraggedEntry, filePath: string, projectId = '') {
  const state = EditorState.create({ doc: markdownParser.parse(markdown) });
  const tr = dropTransaction(state, pos, dragged, { filePath, projectId });
  return tr && { markdown: markdownSerializer.serialize(tr.doc), caret: tr.selection.from, doc: tr.doc };
}

describe('dropping a file-tree entry', () => {
  it.each<[string, boolean]>([
    ['diagram.PNG', true],
    ['a.jpeg', true],
    ['icon.svg', true],
    ['favicon.ico', true],
    ['notes.md', false],
    ['png', false],
    ['archive.png.zip', false],
  ])('%s is an image: %s', (name, image) => {
    expect(isImageName(name)).toBe(image);
  });

  it.each<[string, DraggedEntry, string, string, string]>([
    [
      'an image of a project, from the local service',
      entry('./docs/img/diagram.PNG'),
      'docs/guide.md',
      'env-1',
      'ab![diagram.PNG](http://localhost:4446/files/env-1/raw?path=docs%2Fimg%2Fdiagram.PNG)cd',
    ],
    [
      'an image without a project, by its relative path',
      entry('docs/img/diagram.PNG'),
      'docs/guide.md',
      '',
      'ab![diagram.PNG](img/diagram.PNG)cd',
    ],
    [
      'a file with spaces, linked by its relative path',
      entry('notes/shopping list.md'),
      'notes/plan.md',
      'env-1',
      'ab[shopping list.md](<shopping list.md>)cd',
    ],
    ['a folder, linked', entry('./src', 'directory'), 'docs/a.md', 'env-1', 'ab[src](../src)cd'],
  ])('%s', (_name, dragged, filePath, projectId, expected) => {
    const dropped = drop('abcd', 3, dragged, filePath, projectId)!;
    expect(dropped.markdown).toBe(expected);
  });

  it('puts the caret right after the inserted link or image', () => {
    expect(drop('abcd', 3, entry('b.md'), 'a.md')!.caret).toBe(3 + 'b.md'.length);
    expect(drop('abcd', 3, entry('b.png'), 'a.md')!.caret).toBe(4);
  });

  it('leaves a dropped name with spaces a link after a reload', () => {
    const { markdown } = drop('abcd', 3, entry('notes/shopping list.md'), 'notes/plan.md')!;
    const link = markdownParser.parse(markdown).firstChild!.child(1);
    expect(link.text).toBe('shopping list.md');
    expect(decodeURIComponent(link.marks[0].attrs.href as string)).toBe('shopping list.md');
  });

  it('puts the name into code as plain text', () => {
    const dropped = drop('```\ncode\n```', 2, entry('b.md'), 'a.md')!;
    expect(dropped.markdown).toBe('```\ncb.mdode\n```');
    expect(() => dropped.doc.check()).not.toThrow();
  });

  it('wraps an entry dropped between blocks in a paragraph', () => {
    const dropped = drop('one\n\n---', 5, entry('b.md'), 'a.md')!;
    expect(dropped.markdown).toBe('one\n\n[b.md](b.md)\n\n---');
  });
});
