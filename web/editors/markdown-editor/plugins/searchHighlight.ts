import type { Node } from 'prosemirror-model';
import { Plugin, PluginKey, type EditorState, type Transaction } from 'prosemirror-state';
import { Decoration, DecorationSet } from 'prosemirror-view';
import type { TextRange } from '../logic/search';

/** The matches of the last search with the current one, and the decorations that mark them. */
export interface SearchHighlightState {
  results: TextRange[];
  current: number;
  decorations: DecorationSet;
}

export const searchHighlightKey = new PluginKey<SearchHighlightState>('searchHighlight');

const empty: SearchHighlightState = { results: [], current: 0, decorations: DecorationSet.empty };

function highlightDecorations(doc: Node, results: TextRange[], current: number): DecorationSet {
  return DecorationSet.create(
    doc,
    results.map((match, index) =>
      Decoration.inline(match.from, match.to, { class: index === current ? 'search-highlight-current' : 'search-highlight' }),
    ),
  );
}

/** A transaction that hands the plugin new results and the current index (an empty list removes the highlights). */
export function highlightTransaction(state: EditorState, results: TextRange[], current: number): Transaction {
  const data: SearchHighlightState = { results, current, decorations: highlightDecorations(state.doc, results, current) };
  return state.tr.setMeta(searchHighlightKey, data);
}

// Results follow the text they marked; a match whose text is gone is dropped.
function mapResults(tr: Transaction, old: SearchHighlightState): SearchHighlightState {
  const results: TextRange[] = [];
  let current = 0;
  old.results.forEach((match, index) => {
    // The current match, or the next one left when it is gone.
    if (index === old.current) current = results.length;
    const from = tr.mapping.map(match.from, 1);
    const to = tr.mapping.map(match.to, -1);
    if (to > from) results.push({ from, to });
  });
  current = Math.max(0, Math.min(current, results.length - 1));
  return { results, current, decorations: old.decorations.map(tr.mapping, tr.doc) };
}

export function searchHighlight(): Plugin<SearchHighlightState> {
  return new Plugin<SearchHighlightState>({
    key: searchHighlightKey,
    state: {
      init: () => empty,
      apply: (tr, old) => {
        const data = tr.getMeta(searchHighlightKey) as SearchHighlightState | undefined;
        if (data) return data;
        return tr.docChanged && old.results.length > 0 ? mapResults(tr, old) : old;
      },
    },
    props: {
      decorations: (state) => searchHighlightKey.getState(state)?.decorations,
    },
  });
}
