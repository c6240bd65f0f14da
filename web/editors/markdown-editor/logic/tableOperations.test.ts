// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EditorState } from 'prosemirror-state';
import { markdownParser, markdownSerializer } from '../../markdown';
import { fromCompact, toCompact, type CompactNode } from '../../markdown/testing/compactDocument';
import { cellAt, tableTransaction, type TableOperation } from './tableOperations';

const TABLE = '| A | B |\n| --- | --- |\n| 1 | 2 |\n| 3 | 4 |';

// The state of a document and the cell whose text is `cellText` (the first such cell).
function stateAt(doc: ReturnType<typeof markdownParser.parse>, cellText: string) {
  const state = EditorState.create({ doc });
  let pos = -1;
  doc.descendants((node, at) => {
    if (pos < 0 && node.isText && node.text === cellText) pos = at + 1;
    return pos < 0;
  });
  const cell = cellAt(doc, pos);
  if (!cell) throw new Error(`no cell holds ${cellText}`);
  return { state, cell };
}

function run(markdown: string, cellText: string, operation: TableOperation): string | null {
  const { state, cell } = stateAt(markdownParser.parse(markdown), cellText);
  const tr = tableTransaction(state, cell, operation);
  return tr ? markdownSerializer.serialize(tr.doc) : null;
}

describe('table operations', () => {
  it.each<[string, string, TableOperation, string]>([
    [
      'a row above the header row, which becomes the header',
      'A',
      'rowAbove',
      '|     |     |\n| --- | --- |\n| A   | B   |\n| 1   | 2   |\n| 3   | 4   |',
    ],
    ['a row below a body row', '1', 'rowBelow', '| A   | B   |\n| --- | --- |\n| 1   | 2   |\n|     |     |\n| 3   | 4   |'],
    [
      'a column left of the first',
      'A',
      'columnLeft',
      '|     | A   | B   |\n| --- | --- | --- |\n|     | 1   | 2   |\n|     | 3   | 4   |',
    ],
    [
      'a column right of the last',
      '4',
      'columnRight',
      '| A   | B   |     |\n| --- | --- | --- |\n| 1   | 2   |     |\n| 3   | 4   |     |',
    ],
    ['the clicked row deleted', '1', 'deleteRow', '| A   | B   |\n| --- | --- |\n| 3   | 4   |'],
    ['the clicked column deleted', 'B', 'deleteColumn', '| A   |\n| --- |\n| 1   |\n| 3   |'],
  ])('%s', (_name, cellText, operation, expected) => {
    expect(run(TABLE, cellText, operation)).toBe(expected);
  });

  it('adds a header cell to a row of header cells and body cells to the others', () => {
    const { state, cell } = stateAt(markdownParser.parse(TABLE), 'A');
    const tr = tableTransaction(state, cell, 'columnLeft')!;
    const kinds: string[][] = [];
    tr.doc.firstChild!.forEach((row) => {
      const line: string[] = [];
      row.forEach((cell) => line.push(cell.type.name));
      kinds.push(line);
    });
    expect(kinds).toEqual([
      ['table_header', 'table_header', 'table_header'],
      ['table_cell', 'table_cell', 'table_cell'],
      ['table_cell', 'table_cell', 'table_cell'],
    ]);
  });

  it('gives new cells a single space and no alignment', () => {
    const { state, cell } = stateAt(markdownParser.parse('| A |\n| :-: |\n| 1 |'), '1');
    const tr = tableTransaction(state, cell, 'columnRight')!;
    expect(toCompact(tr.doc)).toEqual([
      'doc',
      [
        'table',
        ['table_row', ['table_header', { align: 'center' }, 'A'], ['table_header', ' ']],
        ['table_row', ['table_cell', { align: 'center' }, '1'], ['table_cell', ' ']],
      ],
    ]);
  });

  it.each<[string, string, string, TableOperation]>([
    ['the only row', '| A | B |\n| --- | --- |', 'A', 'deleteRow'],
    ['the only column', '| A |\n| --- |\n| 1 |', '1', 'deleteColumn'],
  ])('refuses to delete %s', (_name, markdown, cellText, operation) => {
    expect(run(markdown, cellText, operation)).toBeNull();
  });

  it('finds no cell outside a table', () => {
    const doc = markdownParser.parse('text\n\n| A |\n| --- |');
    expect(cellAt(doc, 1)).toBeNull();
    expect(cellAt(doc, 0)).toBeNull();
  });

  it('does nothing when the recorded table is gone', () => {
    const { cell } = stateAt(markdownParser.parse(TABLE), '1');
    const other = EditorState.create({ doc: markdownParser.parse('no table here') });
    expect(tableTransaction(other, cell, 'rowBelow')).toBeNull();
    expect(tableTransaction(other, { ...cell, tablePos: 999 }, 'rowBelow')).toBeNull();
  });

  describe('a ragged table, as pasted HTML brings it', () => {
    const cells = (kind: string, ...texts: string[]): CompactNode => [
      'table_row',
      ...texts.map((text): CompactNode => [kind, text]),
    ];
    const ragged = fromCompact([
      'doc',
      ['table', cells('table_header', 'h1', 'h2', 'h3'), cells('table_cell', 'a'), cells('table_cell', 'b', 'c', 'd', 'e')],
    ]);
    const texts = (doc: typeof ragged) => {
      const rows: string[][] = [];
      doc.firstChild!.forEach((row) => {
        const line: string[] = [];
        row.forEach((cell) => line.push(cell.textContent));
        rows.push(line);
      });
      return rows;
    };

    it.each<[string, string, TableOperation, string[][] | null]>([
      [
        'a column right of the third, a short row taking it at its end',
        'h3',
        'columnRight',
        [
          ['h1', 'h2', 'h3', ' '],
          ['a', ' '],
          ['b', 'c', 'd', ' ', 'e'],
        ],
      ],
      [
        'a column left of the fourth',
        'e',
        'columnLeft',
        [
          ['h1', 'h2', 'h3', ' '],
          ['a', ' '],
          ['b', 'c', 'd', ' ', 'e'],
        ],
      ],
      ['a row as wide as the first row', 'a', 'rowBelow', [['h1', 'h2', 'h3'], ['a'], [' ', ' ', ' '], ['b', 'c', 'd', 'e']]],
      ['the fourth column deleted where a row has it', 'e', 'deleteColumn', [['h1', 'h2', 'h3'], ['a'], ['b', 'c', 'd']]],
      ['the first column deleted, a row keeping its only cell', 'h1', 'deleteColumn', [['h2', 'h3'], ['a'], ['c', 'd', 'e']]],
      [
        'the short row deleted',
        'a',
        'deleteRow',
        [
          ['h1', 'h2', 'h3'],
          ['b', 'c', 'd', 'e'],
        ],
      ],
    ])('%s', (_name, cellText, operation, expected) => {
      const { state, cell } = stateAt(ragged, cellText);
      const tr = tableTransaction(state, cell, operation);
      expect(tr && texts(tr.doc)).toEqual(expected);
      expect(() => tr?.doc.check()).not.toThrow();
      expect(() => tr && markdownSerializer.serialize(tr.doc)).not.toThrow();
    });
  });
});
