// Paints the minimap's rows: each word of the text as a block in its syntax colour, the selection, a
// band on lines with a diagnostic and the marks of the gutter. Blocks of one colour are filled as one
// path, so a frame costs a few fills however many words it shows. The colours are filled in the order
// they were first seen, whichever rows are painted, so rows painted again on their own blend where
// they meet exactly as they did when the whole canvas was painted.
import type { Text } from '@codemirror/state';
import type { Row } from './minimapRows';
import { SIZE_RATIO } from './minimapGeometry';

export interface ColouredSpan {
  from: number;
  to: number;
  colour: string;
}

export interface Paint {
  doc: Text;
  rows: readonly Row[];
  offsetY: number;
  rowHeight: number;
  charWidth: number;
  width: number;
  /** Syntax colours over the rows' text, in document order; text outside them takes `textColour`. */
  spans: readonly ColouredSpan[];
  textColour: string;
  selections: readonly { from: number; to: number }[];
  selectionColour: string;
  /** The colour of the band of each line that has a diagnostic. */
  diagnostics: ReadonlyMap<number, string>;
  /** Lines marked in the gutter, with their colours. */
  marks: Readonly<Record<number, string>>;
}

const GUTTER_WIDTH = 4;
const BLOCK_ALPHA = 0.65;
// Two editor pixels between rows, at the minimap's scale.
const ROW_GAP = 2 / SIZE_RATIO;
const WORD = /\S+/g;

const colourOrder = new Map<string, number>();

/** Where a colour stands in the order of filling: the order in which colours were first seen. */
export function colourRank(colour: string): number {
  let rank = colourOrder.get(colour);
  if (rank === undefined) colourOrder.set(colour, (rank = colourOrder.size));
  return rank;
}

class Paths {
  private readonly byColour = new Map<string, Path2D>();
  rect(colour: string, x: number, y: number, w: number, h: number): void {
    let path = this.byColour.get(colour);
    if (!path) {
      colourRank(colour);
      this.byColour.set(colour, (path = new Path2D()));
    }
    path.rect(x, y, w, h);
  }
  fill(context: CanvasRenderingContext2D, alpha: number): void {
    context.globalAlpha = alpha;
    const inOrder = [...this.byColour].sort(([a], [b]) => colourRank(a) - colourRank(b));
    for (const [colour, path] of inOrder) {
      context.fillStyle = colour;
      context.fill(path);
    }
  }
}

/** The top of row `index`, in canvas pixels. */
export const rowTop = (paint: Pick<Paint, 'offsetY' | 'rowHeight'>, index: number): number =>
  paint.offsetY + index * paint.rowHeight;

/** Where the text of the rows starts: right of the gutter's marks when there are any. */
export const textLeft = (marks: Readonly<Record<number, string>>): number =>
  Object.keys(marks).length > 0 ? GUTTER_WIDTH + 4 : 0;

/** Paints rows `from` to `to` (not included); all of them by default. */
export function paintRows(context: CanvasRenderingContext2D, paint: Paint, from = 0, to = paint.rows.length): void {
  const { rows, rowHeight, charWidth, width, spans, marks } = paint;
  const textX = textLeft(marks);
  // Text past the right edge is not read: a line of megabytes costs as much as a short one.
  const columns = Math.ceil((width - textX) / charWidth);
  const bands = new Paths();
  const blocks = new Paths();
  const selected = new Paths();
  let spanAt = 0;
  for (let index = from; index < to; index++) {
    const row = rows[index]!;
    const y = rowTop(paint, index);
    const mark = marks[row.line];
    if (mark) bands.rect(mark, 2, y, GUTTER_WIDTH, rowHeight);
    const band = paint.diagnostics.get(row.line);
    if (band) bands.rect(band, textX, y, width - textX, rowHeight);
    let column = 0;
    for (const piece of row.pieces) {
      if (!piece) {
        blocks.rect(paint.textColour, textX + column * charWidth, y, charWidth, rowHeight - ROW_GAP);
        column++;
        continue;
      }
      const x0 = textX + column * charWidth;
      for (const range of paint.selections) {
        const from = Math.max(range.from, piece.from);
        const to = Math.min(range.to, piece.to);
        if (from < to)
          selected.rect(paint.selectionColour, x0 + (from - piece.from) * charWidth, y, (to - from) * charWidth, rowHeight);
      }
      const text = paint.doc.sliceString(piece.from, Math.min(piece.to, piece.from + Math.max(0, columns - column)));
      while (spanAt < spans.length && spans[spanAt]!.to <= piece.from) spanAt++;
      for (let word = WORD.exec(text); word; word = WORD.exec(text)) {
        let pos = piece.from + word.index;
        const end = pos + word[0].length;
        while (pos < end) {
          const x = textX + (column + pos - piece.from) * charWidth;
          while (spanAt < spans.length && spans[spanAt]!.to <= pos) spanAt++;
          const span = spans[spanAt];
          const inSpan = span !== undefined && span.from <= pos;
          const stop = Math.min(end, inSpan ? span.to : (span?.from ?? end));
          blocks.rect(
            inSpan ? span.colour : paint.textColour,
            x,
            y,
            Math.min((stop - pos) * charWidth, width - x),
            rowHeight - ROW_GAP,
          );
          pos = stop;
        }
      }
      column += piece.to - piece.from;
    }
  }
  bands.fill(context, BLOCK_ALPHA);
  blocks.fill(context, BLOCK_ALPHA);
  selected.fill(context, 1);
}
