// The minimap draws one row per line that is shown: a folded range joins the line it starts on with
// the line it ends on, and the lines between them have no row. Only the rows on the canvas are ever
// looked at, so a keystroke in a large file costs as much as the rows drawn, not the whole document.
import type { EditorState, Text } from '@codemirror/state';
import { foldedRanges } from '@codemirror/language';

export interface Fold {
  from: number;
  to: number;
  /** The line the fold starts on. */
  line: number;
  /** How many lines after that one it hides. */
  hidden: number;
}

/** A row's parts: ranges of the document's text, and `null` for the mark of a folded range. */
export type RowPiece = { from: number; to: number } | null;

export interface Row {
  line: number;
  pieces: RowPiece[];
}

/** The folded ranges in document order, ranges that overlap merged into one. */
export function foldsOf(state: EditorState): Fold[] {
  const folds: Fold[] = [];
  const cursor = foldedRanges(state).iter();
  for (; cursor.value; cursor.next()) {
    const last = folds[folds.length - 1];
    if (last && cursor.from < last.to) {
      last.to = Math.max(last.to, cursor.to);
      last.hidden = state.doc.lineAt(last.to).number - last.line;
      continue;
    }
    const line = state.doc.lineAt(cursor.from).number;
    folds.push({ from: cursor.from, to: cursor.to, line, hidden: state.doc.lineAt(cursor.to).number - line });
  }
  return folds;
}

export function rowCount(doc: Text, folds: readonly Fold[]): number {
  return folds.reduce((rows, fold) => rows - fold.hidden, doc.lines);
}

/** The line that row `row` (from 0) starts with. */
export function lineOfRow(row: number, folds: readonly Fold[]): number {
  let line = row + 1;
  for (const fold of folds) {
    if (fold.line >= line) break;
    line += fold.hidden;
  }
  return line;
}

/** Up to `count` rows from row `first` on. */
export function rowsFrom(doc: Text, folds: readonly Fold[], first: number, count: number): Row[] {
  const rows: Row[] = [];
  let line = lineOfRow(first, folds);
  let next = folds.findIndex((fold) => fold.line >= line);
  if (next < 0) next = folds.length;
  while (rows.length < count && line <= doc.lines) {
    const pieces: RowPiece[] = [];
    let pos = doc.line(line).from;
    let end = doc.line(line).to;
    while (next < folds.length && folds[next]!.from <= end) {
      const fold = folds[next++]!;
      pieces.push({ from: pos, to: fold.from }, null);
      pos = fold.to;
      end = doc.lineAt(fold.to).to;
    }
    pieces.push({ from: pos, to: end });
    rows.push({ line, pieces });
    line = doc.lineAt(end).number + 1;
  }
  return rows;
}
