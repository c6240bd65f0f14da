// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EditorState } from 'prosemirror-state';
import { markdownParser, markdownSerializer } from '../../markdown';
import { rawEditAt, rawEditCommit } from './rawEdit';

const DOC = '# Title\n\n- a\n\n- b\n\n---\n\nlast';

// The position of the first occurrence of a text, inside its text node.
function posOf(state: EditorState, text: string): number {
  let found = -1;
  state.doc.descendants((node, pos) => {
    const at = node.isText ? (node.text ?? '').indexOf(text) : -1;
    if (found < 0 && at >= 0) found = pos + at;
    return found < 0;
  });
  return found;
}

describe('opening a raw edit', () => {
  const state = EditorState.create({ doc: markdownParser.parse(DOC) });

  it.each<[string, string, string]>([
    ['a heading', 'Title', '# Title'],
    ['a list item opens the whole top-level list', 'b', '- a\n\n- b'],
    ['the last paragraph', 'last', 'last'],
  ])('%s', (_name, text, markdown) => {
    const edit = rawEditAt(state.doc, posOf(state, text));
    expect(edit?.markdown).toBe(markdown);
    expect(state.doc.nodeAt(edit!.from)!.nodeSize).toBe(edit!.to - edit!.from);
  });

  it('is refused between top-level blocks and outside the document', () => {
    const ruleStart = posOf(state, 'last') - 2;
    expect(state.doc.nodeAt(ruleStart)?.type.name).toBe('horizontal_rule');
    expect(rawEditAt(state.doc, ruleStart)).toBeNull();
    expect(rawEditAt(state.doc, 0)).toBeNull();
    expect(rawEditAt(state.doc, state.doc.content.size + 5)).toBeNull();
  });

  it('is refused in front matter, which is edited as it stands; definitions open as written', () => {
    const withVerbatim = EditorState.create({ doc: markdownParser.parse('---\ntitle: x\n---\n\n[a]: /u\n[b]: /v') });
    expect(rawEditAt(withVerbatim.doc, posOf(withVerbatim, 'title'))).toBeNull();
    expect(rawEditAt(withVerbatim.doc, posOf(withVerbatim, '[b]'))?.markdown).toBe('[a]: /u\n[b]: /v');
  });
});

describe('committing a raw edit', () => {
  function commit(markdown: string, opened: string, newText: string): string | null {
    const state = EditorState.create({ doc: markdownParser.parse(markdown) });
    const edit = rawEditAt(state.doc, posOf(state, opened))!;
    const tr = rawEditCommit(state, { ...edit, markdown: newText });
    return tr && markdownSerializer.serialize(tr.doc);
  }

  it.each<[string, string, string, string, string]>([
    ['a list becomes a list of two items', 'x\n\n- old\n\ny', 'old', '- a\n- b', 'x\n\n- a\n\n- b\n\ny'],
    ['one block becomes several', 'x\n\nold', 'old', '## H\n\npara\n\n> q', 'x\n\n## H\n\npara\n\n> q'],
    ['an empty text, written as nothing', 'x\n\nold\n\ny', 'old', '', 'x\n\ny'],
    ['the text unchanged keeps the document', 'x\n\n**old**', 'old', '**old**', 'x\n\n**old**'],
    ['a heading edited into a paragraph', '# old', 'old', 'plain', 'plain'],
    ['fences below the first block: a rule and a heading', 'x\n\nold', 'old', '---\na\n---', 'x\n\n---\n\n## a'],
    ['front matter as the first block', 'old\n\ny', 'old', '---\na: 1\n---', '---\na: 1\n---\n\ny'],
  ])('%s', (_name, markdown, opened, newText, expected) => {
    expect(commit(markdown, opened, newText)).toBe(expected);
  });

  it('leaves one empty paragraph, for an empty text', () => {
    const state = EditorState.create({ doc: markdownParser.parse('x\n\nold') });
    const edit = rawEditAt(state.doc, posOf(state, 'old'))!;
    const doc = rawEditCommit(state, { ...edit, markdown: '' })!.doc;
    expect(doc.childCount).toBe(2);
    expect(doc.lastChild!.type.name).toBe('paragraph');
    expect(doc.lastChild!.content.size).toBe(0);
  });

  it('refuses a range that no longer holds one top-level block', () => {
    const state = EditorState.create({ doc: markdownParser.parse('one\n\ntwo') });
    const edit = rawEditAt(state.doc, posOf(state, 'two'))!;
    expect(rawEditCommit(state, { ...edit, from: edit.from + 1 })).toBeNull();
    expect(rawEditCommit(state, { ...edit, to: edit.to + 3 })).toBeNull();
    expect(rawEditCommit(state, { from: 500, to: 510, markdown: 'x' })).toBeNull();
  });
});
