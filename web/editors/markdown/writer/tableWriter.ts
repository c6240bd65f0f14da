import type { Node } from 'prosemirror-model';
import type { WriterState } from './writerState';

/** A cell's inline content as written, on one line, with "|" escaped so the table keeps its columns. */
function cellText(state: WriterState, cell: Node): string {
  return state.inlineApart(cell, false).trim().replace(/\|/g, '\\|');
}

function delimiter(align: string | null, width: number): string {
  if (align === 'center') return `:${'-'.repeat(width - 2)}:`;
  if (align === 'right') return `${'-'.repeat(width - 1)}:`;
  if (align === 'left') return `:${'-'.repeat(width - 1)}`;
  return '-'.repeat(width);
}

/**
 * A table with its first row as the header, every column padded to its widest written cell (at
 * least 3). A row with more cells than the first widens the table, so no cell is lost.
 */
export function writeTable(state: WriterState, table: Node): void {
  const rows: string[][] = [];
  table.forEach((row) => {
    const cells: string[] = [];
    row.forEach((cell) => cells.push(cellText(state, cell)));
    rows.push(cells);
  });
  const columns = rows.reduce((most, cells) => Math.max(most, cells.length), 0);
  const header = table.firstChild;
  const aligns: (string | null)[] = [];
  const widths: number[] = [];
  for (let column = 0; column < columns; column++) {
    aligns.push(header && column < header.childCount ? header.child(column).attrs.align : null);
    widths.push(rows.reduce((most, cells) => Math.max(most, (cells[column] ?? '').length), 3));
  }
  const line = (cells: string[]) => `| ${widths.map((width, column) => (cells[column] ?? '').padEnd(width)).join(' | ')} |`;
  const delimiterLine = `| ${widths.map((width, column) => delimiter(aligns[column], width)).join(' | ')} |`;
  state.lines([line(rows[0] ?? []), delimiterLine, ...rows.slice(1).map(line)]);
  state.closeBlock(table);
}
