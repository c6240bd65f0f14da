import { computed, ref, type Ref } from 'vue';
import { closeHistory } from 'prosemirror-history';
import type { EditorState, Transaction } from 'prosemirror-state';
import type { EditorView } from 'prosemirror-view';
import { findMatches, type TextRange } from './logic/search';
import { highlightTransaction, searchHighlightKey } from './plugins/searchHighlight';

export interface FindOptions {
  view: () => EditorView | null;
  /** The editor's current state, reactive: the count follows it. */
  state: () => EditorState | null;
  container: Ref<HTMLElement | null>;
  apply: (tr: Transaction) => void;
  focusSearch: () => void;
  focusReplacement: () => void;
}

/** The first match that starts at or after a position, else the first. */
function indexFrom(results: TextRange[], pos: number): number {
  const index = results.findIndex((match) => match.from >= pos);
  return index < 0 ? 0 : index;
}

/**
 * Find and replace over the document's text. The matches live in the "searchHighlight" plugin's
 * state, which maps them through every transaction; after a change of the document the search
 * runs again at once while the panel is open, so a replace never hits stale positions.
 */
export function useFind(options: FindOptions) {
  const open = ref(false);
  const replaceOpen = ref(false);
  const searchText = ref('');
  const replacement = ref('');
  // Where the next search after a change picks its current match; set by a replace.
  let nextFrom: number | null = null;

  const highlight = computed(() => {
    const state = options.state();
    return state ? searchHighlightKey.getState(state) : undefined;
  });
  const results = computed(() => highlight.value?.results ?? []);
  const current = computed(() => highlight.value?.current ?? 0);
  const countText = computed(() => {
    if (results.value.length > 0) return `${current.value + 1}/${results.value.length}`;
    return searchText.value === '' ? '' : 'No results';
  });

  function setHighlights(view: EditorView, found: TextRange[], index: number): void {
    options.apply(highlightTransaction(view.state, found, index));
  }

  function clearHighlights(): void {
    const view = options.view();
    if (view && results.value.length > 0) setHighlights(view, [], 0);
  }

  function scrollToMatch(view: EditorView, match: TextRange): void {
    const area = options.container.value;
    if (!area) return;
    const { top, bottom } = view.coordsAtPos(match.from);
    const box = area.getBoundingClientRect();
    if (top >= box.top && bottom <= box.bottom) return;
    area.scrollTo({ top: Math.max(0, area.scrollTop + (top - box.top) - box.height / 2), behavior: 'smooth' });
  }

  /** Searches the document; the current match is the first one at or after `from`. */
  function search(scroll = true, from = 0): void {
    const view = options.view();
    if (!view) return;
    if (searchText.value === '') {
      clearHighlights();
      return;
    }
    const found = findMatches(view.state.doc, searchText.value);
    const index = indexFrom(found, from);
    setHighlights(view, found, index);
    if (scroll && found.length > 0) scrollToMatch(view, found[index]);
  }

  function step(by: number): void {
    const view = options.view();
    const count = results.value.length;
    if (!view || count === 0) return;
    const index = (current.value + by + count) % count;
    setHighlights(view, results.value, index);
    scrollToMatch(view, results.value[index]);
  }

  function openPanel(): void {
    open.value = true;
    searchText.value = '';
    replacement.value = '';
    clearHighlights();
    setTimeout(options.focusSearch);
  }

  function closePanel(): void {
    open.value = false;
    replaceOpen.value = false;
    searchText.value = '';
    replacement.value = '';
    clearHighlights();
    options.view()?.focus();
  }

  function toggleReplace(): void {
    replaceOpen.value = !replaceOpen.value;
    if (replaceOpen.value) setTimeout(options.focusReplacement);
  }

  function replacementNode(state: EditorState) {
    return replacement.value === '' ? null : state.schema.text(replacement.value);
  }

  function replaceOne(): void {
    const view = options.view();
    const match = results.value[current.value];
    if (!view || !match) return;
    const node = replacementNode(view.state);
    nextFrom = match.from + replacement.value.length;
    options.apply(node ? view.state.tr.replaceWith(match.from, match.to, node) : view.state.tr.delete(match.from, match.to));
    nextFrom = null;
  }

  function replaceAll(): void {
    const view = options.view();
    if (!view || results.value.length === 0) return;
    const node = replacementNode(view.state);
    const tr = closeHistory(view.state.tr);
    for (const match of [...results.value].sort((a, b) => b.from - a.from)) {
      if (node) tr.replaceWith(match.from, match.to, node);
      else tr.delete(match.from, match.to);
    }
    nextFrom = 0;
    options.apply(tr);
    nextFrom = null;
  }

  /** After a transaction changed the document: search again while the panel is open. */
  function afterDocumentChange(): void {
    if (!open.value || searchText.value === '') return;
    const mappedCurrent = results.value[current.value]?.from ?? 0;
    search(false, nextFrom ?? mappedCurrent);
  }

  /** After the document was rebuilt from new content: search again, after the current event. */
  function afterRebuild(): void {
    if (open.value && searchText.value !== '') setTimeout(() => search());
  }

  return {
    open,
    replaceOpen,
    searchText,
    replacement,
    results,
    countText,
    search,
    next: () => step(1),
    previous: () => step(-1),
    openPanel,
    closePanel,
    toggleReplace,
    replaceOne,
    replaceAll,
    afterDocumentChange,
    afterRebuild,
  };
}
