// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EditorState, type Transaction } from 'prosemirror-state';
import type { DecorationSet } from 'prosemirror-view';
import { markdownParser } from '../../markdown';
import { taskCheckboxes, taskCheckboxesKey } from './taskCheckboxes';

const DOC = '- [ ] one\n\n- [x] two\n\nplain \u2610 inside\n\n> - [ ] quoted\n\n| \u2610 cell | b |\n| --- | --- |';

// Each decoration as its range and what it draws.
function described(set: DecorationSet) {
  return set
    .find()
    .map((d) => {
      const spec = d.spec as { key?: string };
      return `${d.from}-${d.to}:${spec.key ?? (d as unknown as { type: { attrs: { class: string } } }).type.attrs.class}`;
    })
    .sort();
}

const fresh = (state: EditorState) =>
  taskCheckboxesKey.getState(EditorState.create({ doc: state.doc, plugins: [taskCheckboxes()] }))!;

describe('task checkbox decorations', () => {
  const start = EditorState.create({ doc: markdownParser.parse(DOC), plugins: [taskCheckboxes()] });

  it('mark every text node that begins with a glyph, in a quote or a cell too, and no glyph inside a text', () => {
    const widgets = described(taskCheckboxesKey.getState(start)!).filter(
      (d) => d.endsWith('task-open') || d.endsWith('task-done'),
    );
    expect(widgets.map((d) => d.split(':')[1])).toEqual(['task-open', 'task-done', 'task-open', 'task-open'].sort());
  });

  const glyphAt = (state: EditorState, index: number) => {
    const found: number[] = [];
    state.doc.descendants((node, pos) => {
      const at = node.isText ? (node.text ?? '').search(/[\u2610\u2611]/) : -1;
      if (at >= 0) found.push(pos + at);
    });
    return found[index];
  };

  it.each<[string, (state: EditorState) => Transaction]>([
    ['a glyph typed at the start of a paragraph', (s) => s.tr.insertText('\u2611 ', s.doc.content.size - 1)],
    ['a glyph deleted', (s) => s.tr.delete(glyphAt(s, 0), glyphAt(s, 0) + 1)],
    ['text typed before a glyph', (s) => s.tr.insertText('x', glyphAt(s, 1))],
    ['the text before a glyph deleted, so that it begins its text', (s) => s.tr.delete(glyphAt(s, 2) - 6, glyphAt(s, 2) - 1)],
    ['a task split in two', (s) => s.tr.split(glyphAt(s, 0) + 3)],
    ['two list items joined', (s) => s.tr.join(1 + s.doc.child(0).child(0).nodeSize)],
    ['a whole block removed', (s) => s.tr.delete(0, s.doc.child(0).nodeSize)],
    [
      'everything replaced',
      (s) => s.tr.replaceWith(0, s.doc.content.size, markdownParser.parse('- [x] new\n\n- [ ] other').content),
    ],
    [
      'several steps in one transaction',
      (s) =>
        s.tr
          .insertText('\u2610', glyphAt(s, 4) + 1)
          .delete(glyphAt(s, 0), glyphAt(s, 0) + 1)
          .insertText('\u2611', 3),
    ],
  ])('after %s, are those of the whole new document', (_name, edit) => {
    const edited = start.apply(edit(start));
    expect(described(taskCheckboxesKey.getState(edited)!)).toEqual(described(fresh(edited)));
  });
});
