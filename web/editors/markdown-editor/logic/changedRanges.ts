import type { Node } from 'prosemirror-model';
import type { Transaction } from 'prosemirror-state';

export interface BlockRange {
  from: number;
  to: number;
}

/**
 * The top-level blocks of the transaction's document that its steps touched, as ranges of that
 * document, in order and merged where they meet.
 */
export function changedTopLevelRanges(tr: Transaction): BlockRange[] {
  const touched: BlockRange[] = [];
  tr.mapping.maps.forEach((map, index) => {
    const after = tr.mapping.slice(index + 1);
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      touched.push({ from: after.map(newStart, -1), to: after.map(newEnd, 1) });
    });
  });
  return mergeRanges(touched.map((range) => topLevelAround(tr.doc, range)));
}

function topLevelAround(doc: Node, range: BlockRange): BlockRange {
  const size = doc.content.size;
  const $from = doc.resolve(Math.max(0, Math.min(range.from, size)));
  const $to = doc.resolve(Math.max(0, Math.min(range.to, size)));
  return { from: $from.depth > 0 ? $from.before(1) : $from.pos, to: $to.depth > 0 ? $to.after(1) : $to.pos };
}

function mergeRanges(ranges: BlockRange[]): BlockRange[] {
  const merged: BlockRange[] = [];
  for (const range of [...ranges].sort((a, b) => a.from - b.from)) {
    const last = merged[merged.length - 1];
    if (last && range.from <= last.to) last.to = Math.max(last.to, range.to);
    else merged.push({ ...range });
  }
  return merged;
}
