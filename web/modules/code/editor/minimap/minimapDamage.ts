// Which rows of the minimap have to be painted again. Each painted row is remembered by what decides its
// pixels: where its text stood, the lengths of its pieces, its coloured spans, its selected ranges, its
// band and its mark, all relative to the row's start. After the document changed, a row that no change
// touched and whose text stood at the same place before the changes looks as it did when nothing else
// about it differs, and keeps its pixels: typing in a line paints that line's row alone.
import type { ChangeSet } from '@codemirror/state';
import type { ColouredSpan } from './minimapPaint';
import { colourRank } from './minimapPaint';
import type { Row } from './minimapRows';

export interface RowLook {
  /** Where the row's text starts in the document it was painted from. */
  from: number;
  /** Piece lengths (-1 for a fold's mark), span starts, ends and colours, selected starts and ends. */
  shape: number[];
  band: string;
  mark: string;
}

export interface LookSources {
  spans: readonly ColouredSpan[];
  selections: readonly { from: number; to: number }[];
  diagnostics: ReadonlyMap<number, string>;
  marks: Readonly<Record<number, string>>;
}

const rowStart = (row: Row): number => row.pieces[0]!.from;
const rowEnd = (row: Row): number => row.pieces[row.pieces.length - 1]!.to;

/** The look of each row, for rows in document order. */
export function rowLooks(rows: readonly Row[], { spans, selections, diagnostics, marks }: LookSources): RowLook[] {
  let spanAt = 0;
  return rows.map((row) => {
    const from = rowStart(row);
    const to = rowEnd(row);
    const shape: number[] = [];
    for (const piece of row.pieces) shape.push(piece ? piece.to - piece.from : -1);
    shape.push(-2);
    while (spanAt < spans.length && spans[spanAt]!.to <= from) spanAt++;
    for (let at = spanAt; at < spans.length && spans[at]!.from < to; at++) {
      const span = spans[at]!;
      shape.push(span.from - from, span.to - from, colourRank(span.colour));
    }
    shape.push(-2);
    for (const range of selections) {
      if (range.from < to && range.to > from) shape.push(range.from - from, range.to - from);
    }
    return { from, shape, band: diagnostics.get(row.line) ?? '', mark: marks[row.line] ?? '' };
  });
}

const sameLook = (a: RowLook, b: RowLook, from: number): boolean =>
  a.band === b.band &&
  a.mark === b.mark &&
  from === a.from &&
  a.shape.length === b.shape.length &&
  a.shape.every((value, i) => value === b.shape[i]);

/**
 * The indices of the rows whose pixels differ from the rows painted before, given the changes from the
 * document those were painted from (null when it did not change). Rows stand in the same places on the
 * canvas before and after.
 */
export function changedRows(
  painted: readonly RowLook[],
  changes: ChangeSet | null,
  rows: readonly Row[],
  looks: readonly RowLook[],
): number[] {
  // The changed ranges in the new document, each with the shift in length of those up to it.
  const ranges: Array<{ from: number; to: number; shift: number }> = [];
  let shift = 0;
  changes?.iterChangedRanges((fromA, toA, fromB, toB) => {
    shift += toB - fromB - (toA - fromA);
    ranges.push({ from: fromB, to: toB, shift });
  });
  const changed: number[] = [];
  let before = 0;
  rows.forEach((row, index) => {
    const from = rowStart(row);
    const to = rowEnd(row);
    while (before < ranges.length && ranges[before]!.to < from) before++;
    const touched = before < ranges.length && ranges[before]!.from <= to;
    const shifted = before > 0 ? ranges[before - 1]!.shift : 0;
    const old = painted[index];
    if (touched || !old || !sameLook(old, looks[index]!, from - shifted)) changed.push(index);
  });
  return changed;
}
