// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EditorState, TextSelection } from 'prosemirror-state';
import { markdownParser } from '../../markdown';
import { highlightTransaction, searchHighlight, searchHighlightKey } from '../plugins/searchHighlight';
import { findMatches } from './search';

const textAt = (markdown: string, query: string) => {
  const doc = markdownParser.parse(markdown);
  return findMatches(doc, query).map(({ from, to }) => doc.textBetween(from, to));
};

describe('findMatches', () => {
  it.each<[string, string, string, string[]]>([
    ['two matches regardless of case', 'The theme', 'the', ['The', 'the']],
    ['matches do not overlap', 'aaaa', 'aa', ['aa', 'aa']],
    ['a word half in bold is not found', 'hel**lo**', 'hello', []],
    ['text across blocks is not found', 'hel\n\nlo', 'hello', []],
    ['the empty query finds nothing', 'abc', '', []],
    ['nothing found', 'abc', 'xyz', []],
    ['inside marks and links', '**Bold** and [bold link](x)', 'bold', ['Bold', 'bold']],
    ['a letter whose lower case is longer keeps the positions right', 'İx ix', 'ix', ['ix']],
  ])('%s', (_name, markdown, query, expected) => {
    expect(textAt(markdown, query)).toEqual(expected);
  });

  it('gives document positions', () => {
    const doc = markdownParser.parse('ab\n\ncab');
    expect(findMatches(doc, 'ab')).toEqual([
      { from: 1, to: 3 },
      { from: 6, to: 8 },
    ]);
  });
});

describe('search results in the plugin state', () => {
  function searched(markdown: string, query: string, current = 0) {
    const state = EditorState.create({ doc: markdownParser.parse(markdown), plugins: [searchHighlight()] });
    return state.apply(highlightTransaction(state, findMatches(state.doc, query), current));
  }
  const results = (state: EditorState) => searchHighlightKey.getState(state)!;

  it('keeps the results and the current index it is handed, without changing the document', () => {
    const state = searched('cat cat cat', 'cat', 1);
    expect(results(state).results).toHaveLength(3);
    expect(results(state).current).toBe(1);
    expect(
      results(state)
        .decorations.find()
        .map((d) => (d as unknown as { type: { attrs: { class: string } } }).type.attrs.class),
    ).toEqual(['search-highlight', 'search-highlight-current', 'search-highlight']);
  });

  it('moves the results with an edit before them, so they still mark the matched text', () => {
    const state = searched('one cat two cat', 'cat', 1);
    const edited = state.apply(state.tr.insertText('XYZ ', 1));
    const { results: moved, current } = results(edited);
    expect(moved.map(({ from, to }) => edited.doc.textBetween(from, to))).toEqual(['cat', 'cat']);
    expect(current).toBe(1);
  });

  it('drops a match whose text is deleted, keeping the next one current', () => {
    const state = searched('cat dog cat', 'cat', 0);
    const edited = state.apply(state.tr.delete(1, 4));
    expect(results(edited).results.map(({ from, to }) => edited.doc.textBetween(from, to))).toEqual(['cat']);
    expect(results(edited).current).toBe(0);
  });

  it('is left alone by a transaction that only moves the selection', () => {
    const state = searched('cat', 'cat');
    const moved = state.apply(state.tr.setSelection(TextSelection.create(state.doc, 2)));
    expect(results(moved)).toBe(results(state));
  });
});
