import type { Node, NodeType } from 'prosemirror-model';
import type { EditorState, Transaction } from 'prosemirror-state';

/** The clicked cell: the position just before its table, its row's index and its own index. */
export interface TableCellRef {
  tablePos: number;
  row: number;
  column: number;
}

export type TableOperation = 'rowAbove' | 'rowBelow' | 'columnLeft' | 'columnRight' | 'deleteRow' | 'deleteColumn';

/** The cell, row and table around a position, innermost first; null outside a table cell. */
export function cellAt(doc: Node, pos: number): TableCellRef | null {
  const $pos = doc.resolve(pos);
  let cellDepth = -1;
  let rowDepth = -1;
  for (let depth = $pos.depth; depth > 0; depth--) {
    const role = $pos.node(depth).type.spec.tableRole;
    if (cellDepth < 0 && (role === 'cell' || role === 'header_cell')) cellDepth = depth;
    else if (rowDepth < 0 && role === 'row') rowDepth = depth;
    else if (role === 'table') {
      if (cellDepth < 0 || rowDepth < 0) return null;
      return { tablePos: $pos.before(depth), row: $pos.index(depth), column: $pos.index(rowDepth) };
    }
  }
  return null;
}

/** The table found again from its recorded position: the first table enclosing the position inside it. */
function tableAt(doc: Node, tablePos: number): { node: Node; pos: number } | null {
  if (tablePos < 0 || tablePos >= doc.content.size) return null;
  const $inside = doc.resolve(tablePos + 1);
  for (let depth = $inside.depth; depth > 0; depth--) {
    const node = $inside.node(depth);
    if (node.type.spec.tableRole === 'table') return { node, pos: $inside.before(depth) };
  }
  return null;
}

function spaceCell(type: NodeType): Node {
  return type.create(null, type.schema.text(' '));
}

/** Start positions of the table's rows. */
function rowStarts(table: Node, tablePos: number): number[] {
  const starts: number[] = [];
  table.forEach((_row, offset) => starts.push(tablePos + 1 + offset));
  return starts;
}

function addRow(state: EditorState, table: Node, tablePos: number, row: number, below: boolean): Transaction | null {
  if (row >= table.childCount) return null;
  const cellType = state.schema.nodes.table_cell;
  const cells = Array.from({ length: table.firstChild?.childCount ?? 1 }, () => spaceCell(cellType));
  const rowStart = rowStarts(table, tablePos)[row];
  const at = below ? rowStart + table.child(row).nodeSize : rowStart;
  return state.tr.insert(at, state.schema.nodes.table_row.create(null, cells));
}

// Row by row: a row shorter than the clicked column (a ragged table) gets its new cell at its end.
function addColumn(state: EditorState, table: Node, tablePos: number, column: number, right: boolean): Transaction {
  const { table_cell: bodyCell, table_header: headerCell } = state.schema.nodes;
  const tr = state.tr;
  const starts = rowStarts(table, tablePos);
  table.forEach((rowNode, _offset, index) => {
    const cellType = rowNode.firstChild?.type === headerCell ? headerCell : bodyCell;
    const before = Math.min(right ? column + 1 : column, rowNode.childCount);
    let at = starts[index] + 1;
    for (let i = 0; i < before; i++) at += rowNode.child(i).nodeSize;
    tr.insert(tr.mapping.map(at), spaceCell(cellType));
  });
  return tr;
}

function deleteRow(state: EditorState, table: Node, tablePos: number, row: number): Transaction | null {
  if (table.childCount <= 1 || row >= table.childCount) return null;
  const start = rowStarts(table, tablePos)[row];
  return state.tr.delete(start, start + table.child(row).nodeSize);
}

// Last row first, so that earlier positions stay valid. A row whose only cell is the clicked
// column keeps it: a row cannot be empty.
function deleteColumn(state: EditorState, table: Node, tablePos: number, column: number): Transaction | null {
  if ((table.firstChild?.childCount ?? 0) <= 1) return null;
  const tr = state.tr;
  const starts = rowStarts(table, tablePos);
  for (let index = table.childCount - 1; index >= 0; index--) {
    const rowNode = table.child(index);
    if (column >= rowNode.childCount || rowNode.childCount <= 1) continue;
    let at = starts[index] + 1;
    for (let i = 0; i < column; i++) at += rowNode.child(i).nodeSize;
    tr.delete(at, at + rowNode.child(column).nodeSize);
  }
  return tr.docChanged ? tr : null;
}

/** One transaction for a table-menu entry, or null when it changes nothing. */
export function tableTransaction(state: EditorState, cell: TableCellRef, operation: TableOperation): Transaction | null {
  const found = tableAt(state.doc, cell.tablePos);
  if (!found) return null;
  const { node, pos } = found;
  switch (operation) {
    case 'rowAbove':
      return addRow(state, node, pos, cell.row, false);
    case 'rowBelow':
      return addRow(state, node, pos, cell.row, true);
    case 'columnLeft':
      return addColumn(state, node, pos, cell.column, false);
    case 'columnRight':
      return addColumn(state, node, pos, cell.column, true);
    case 'deleteRow':
      return deleteRow(state, node, pos, cell.row);
    case 'deleteColumn':
      return deleteColumn(state, node, pos, cell.column);
  }
}
