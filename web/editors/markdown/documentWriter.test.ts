// @vitest-environment node
import { EditorState, type Transaction } from 'prosemirror-state';
import { describe, expect, it } from 'vitest';
import { markdownParser } from './parser';
import { DocumentWriter, markdownSerializer } from './serializer';

// The editor's writer keeps each unchanged block's text; whatever the edit, it must write what a
// fresh writer writes.
const TEXT = [
  '---',
  'a: 1',
  '---',
  '',
  'See [the site][s] and [[Notes]].',
  '',
  '- one',
  '',
  '',
  '* two',
  '',
  'middle',
  '',
  '1. x',
  '',
  '[s]: /site',
].join('\n');

function textPos(state: EditorState, text: string): number {
  let found = -1;
  state.doc.descendants((node, pos) => {
    const at = node.isText ? (node.text ?? '').indexOf(text) : -1;
    if (found < 0 && at >= 0) found = pos + at;
    return found < 0;
  });
  return found;
}
const blockStart = (state: EditorState, index: number) => {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += state.doc.child(i).nodeSize;
  return pos;
};
const blockRange = (state: EditorState, index: number) => [blockStart(state, index), blockStart(state, index + 1)] as const;

describe('the editor’s document writer', () => {
  it.each<[string, (state: EditorState) => Transaction]>([
    ['typing in a paragraph', (s) => s.tr.insertText('X', textPos(s, 'middle'))],
    ['the definition a link names edited away', (s) => s.tr.insertText('t', textPos(s, '[s]') + 2)],
    ['the block between two lists removed: the lists meet', (s) => s.tr.delete(...blockRange(s, 5))],
    ['the list before a list removed', (s) => s.tr.delete(...blockRange(s, 2))],
    ['the front matter removed: another block comes first', (s) => s.tr.delete(...blockRange(s, 0))],
    ['a paragraph emptied', (s) => s.tr.delete(textPos(s, 'middle'), textPos(s, 'middle') + 6)],
    ['a rule put first', (s) => s.tr.delete(...blockRange(s, 0)).insert(0, s.schema.nodes.horizontal_rule.create())],
  ])('after %s, writes what a fresh writer writes', (_name, edit) => {
    const writer = new DocumentWriter(true);
    const state = EditorState.create({ doc: markdownParser.parse(TEXT) });
    expect(writer.serialize(state.doc)).toBe(TEXT);
    const edited = state.apply(edit(state)).doc;
    expect(writer.serialize(edited)).toBe(markdownSerializer.serialize(edited));
  });
});

describe('the editor’s document writer over a run of edits', () => {
  // Each edit is made on the document the one before left, and written by the same writer.
  const run = (text: string, edits: Array<(state: EditorState) => Transaction>) => {
    const writer = new DocumentWriter(true);
    let state = EditorState.create({ doc: markdownParser.parse(text) });
    const written = [writer.serialize(state.doc)];
    const fresh = [markdownSerializer.serialize(state.doc)];
    for (const edit of edits) {
      state = state.apply(edit(state));
      written.push(writer.serialize(state.doc));
      fresh.push(markdownSerializer.serialize(state.doc));
    }
    expect(written).toEqual(fresh);
  };
  const lastBlock = (s: EditorState) => s.doc.childCount - 1;

  it('typing in the first, the last and blocks far apart, blocks removed and added, writes what a fresh writer writes', () => {
    run(TEXT, [
      (s) => s.tr.insertText('A', textPos(s, 'See')),
      (s) => s.tr.insertText('B', textPos(s, 'middle')),
      (s) => s.tr.insertText('C', textPos(s, 'See')),
      (s) => s.tr.insertText('D', blockRange(s, lastBlock(s))[1] - 2),
      (s) => s.tr.delete(...blockRange(s, 3)),
      (s) => s.tr.insert(s.doc.content.size, s.schema.nodes.paragraph.create(null, s.schema.text('the end'))),
      (s) => s.tr.insertText('E', textPos(s, 'the end')),
      (s) => s.tr.delete(0, s.doc.content.size),
    ]);
  });

  it('changes spread over more text than it puts between kept ends still write what a fresh writer writes', () => {
    const long = Array.from({ length: 200 }, (_, i) => `paragraph ${i} ${'words '.repeat(200)}`).join('\n\n');
    run(long, [
      (s) => s.tr.insertText('first ', 1),
      (s) => s.tr.insertText('last ', blockRange(s, lastBlock(s))[0] + 1),
      (s) => s.tr.insertText('again ', 1),
      (s) => s.tr.insertText('middle ', blockRange(s, 100)[0] + 1),
    ]);
  });
});
