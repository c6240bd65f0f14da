// Which rows the minimap paints again after a change of the text, its colours or the selection.
import { describe, expect, it } from 'vitest';
import { EditorState, type TransactionSpec } from '@codemirror/state';
import { changedRows, rowLooks, type LookSources } from './minimapDamage';
import { rowsFrom } from './minimapRows';

// Five lines "aa bb" … "ee ff"; each is five characters and a line break, so line n starts at 6(n-1).
const TEXT = ['aa bb', 'bb cc', 'cc dd', 'dd ee', 'ee ff'].join('\n');
const start = (line: number) => (line - 1) * 6;
const plain: LookSources = { spans: [], selections: [], diagnostics: new Map(), marks: {} };

function looksOf(state: EditorState, sources: LookSources) {
  const rows = rowsFrom(state.doc, [], 0, 5);
  return { rows, looks: rowLooks(rows, sources) };
}

describe('rows painted again', () => {
  const CASES: Array<[string, TransactionSpec | null, Partial<LookSources>, number[]]> = [
    ['nothing changed', null, {}, []],
    ['a character typed in line 2', { changes: { from: start(2) + 1, insert: 'x' } }, {}, [1]],
    ['a character deleted at the end of line 4', { changes: { from: start(4) + 4, to: start(4) + 5 } }, {}, [3]],
    [
      'text typed in lines 1 and 5',
      {
        changes: [
          { from: 0, insert: 'x' },
          { from: start(5), insert: 'y' },
        ],
      },
      {},
      [0, 4],
    ],
    // The lines after a new line break stand one row lower: each of their rows shows another line.
    ['a line break typed in line 3', { changes: { from: start(3) + 2, insert: '\n' } }, {}, [2, 3, 4]],
    ['a word of line 3 coloured', null, { spans: [{ from: start(3), to: start(3) + 2, colour: '#f00' }] }, [2]],
    ['lines 2 and 3 partly selected', null, { selections: [{ from: start(2) + 3, to: start(3) + 1 }] }, [1, 2]],
    ['a diagnostic on line 4', null, { diagnostics: new Map([[4, '#d11']]) }, [3]],
  ];

  it.each(CASES)('%s', (_name, change, sources, expected) => {
    const before = EditorState.create({ doc: TEXT });
    const painted = looksOf(before, plain).looks;
    const transaction = change ? before.update(change) : null;
    const after = transaction?.state ?? before;
    const { rows, looks } = looksOf(after, { ...plain, ...sources });
    expect(changedRows(painted, transaction?.changes ?? null, rows, looks)).toEqual(expected);
  });

  it('a colour moved along with typed text before it is no change of the rows after', () => {
    const before = EditorState.create({ doc: TEXT });
    const colour = (from: number) => ({ ...plain, spans: [{ from, to: from + 2, colour: '#0f0' }] });
    const painted = looksOf(before, colour(start(4))).looks;
    const transaction = before.update({ changes: { from: 1, insert: 'xyz' } });
    const { rows, looks } = looksOf(transaction.state, colour(start(4) + 3));
    expect(changedRows(painted, transaction.changes, rows, looks)).toEqual([0]);
  });
});
