// The minimap's rows over folded text, and where its canvas and overlay stand for a scroll position.
import { describe, expect, it } from 'vitest';
import { codeFolding, foldEffect } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { lineOfRow, foldsOf, rowCount, rowsFrom, type Row } from './minimapRows';
import { overlayBox, rowWindow, scrollTopFor, SCALE } from './minimapGeometry';

// Ten lines "L1" … "L10": each of the first nine is three characters with its line break, so line n
// starts at 3(n-1).
const TEXT = Array.from({ length: 10 }, (_, i) => `L${i + 1}`).join('\n');
const start = (line: number) => (line - 1) * 3;

function folded(...ranges: Array<[number, number]>): EditorState {
  const state = EditorState.create({ doc: TEXT, extensions: codeFolding() });
  return state.update({ effects: ranges.map(([from, to]) => foldEffect.of({ from, to })) }).state;
}

// Each row as its text, with "…" for a fold.
const shown = (state: EditorState, rows: Row[]) =>
  rows.map((row) => row.pieces.map((p) => (p ? state.doc.sliceString(p.from, p.to) : '…')).join(''));

describe('minimap rows', () => {
  const CASES: Array<[string, Array<[number, number]>, string[]]> = [
    ['no fold', [], ['L1', 'L2', 'L3', 'L4', 'L5', 'L6', 'L7', 'L8', 'L9', 'L10']],
    // From the end of line 2 to the start of line 5: lines 3 and 4 have no row.
    ['a fold over lines', [[start(2) + 2, start(5)]], ['L2…L5', 'L6']],
    [
      'folds that follow on',
      [
        [start(2) + 2, start(4) + 1],
        [start(4) + 2, start(6)],
      ],
      ['L2…4…L6', 'L7'],
    ],
    [
      'two folds in one line',
      [
        [start(10), start(10) + 1],
        [start(10) + 2, start(10) + 3],
      ],
      ['…1…'],
    ],
    [
      'overlapping folds merged',
      [
        [start(2) + 2, start(5)],
        [start(3) + 1, start(7)],
      ],
      ['L2…L7', 'L8'],
    ],
  ];

  it.each(CASES)('%s', (_name, ranges, expected) => {
    const state = folded(...ranges);
    const folds = foldsOf(state);
    const all = rowsFrom(state.doc, folds, 0, 100);
    expect(all.length).toBe(rowCount(state.doc, folds));
    // Every row found from its own index starts where the walk from the top put it.
    expect(all.map((_row, i) => lineOfRow(i, folds))).toEqual(all.map((row) => row.line));
    const firstFolded = all.findIndex((row) => row.pieces.includes(null));
    const from = Math.max(0, firstFolded);
    expect(shown(state, rowsFrom(state.doc, folds, from, 2))).toEqual(expected.slice(0, 2));
  });

  it('stops at the end of the document', () => {
    const state = folded();
    expect(shown(state, rowsFrom(state.doc, foldsOf(state), 8, 5))).toEqual(['L9', 'L10']);
  });
});

describe('minimap geometry', () => {
  const padding = { top: 4, bottom: 4 };
  // A view 800 px high over 100,000 rows of 20 px; the canvas is 1600 pixels with rows of 5.
  const scroll = (ratio: number) => ({ clientHeight: 800, scrollHeight: 2_000_008, scrollTop: ratio * (2_000_008 - 800) });

  it('shows the first rows at the top, the last at the end, and the rows around the view between', () => {
    const top = rowWindow(scroll(0), 1600, 5, 100_000, padding);
    expect([top.first, top.offsetY]).toEqual([0, 1]);
    const end = rowWindow(scroll(1), 1600, 5, 100_000, padding);
    expect(end.first + end.count).toBeGreaterThanOrEqual(100_000);
    expect(end.first).toBeLessThan(100_000 - 300);
    const middle = rowWindow(scroll(0.5), 1600, 5, 100_000, padding);
    expect(Math.abs(middle.first + middle.count / 2 - 50_000)).toBeLessThan(middle.count);
  });

  it('draws a short document from the top however it is scrolled', () => {
    const short = { clientHeight: 800, scrollHeight: 1200, scrollTop: 400 };
    expect(rowWindow(short, 1600, 5, 60, padding).first).toBe(0);
  });

  it('the overlay is an eighth of the editor, at the top unscrolled and at the bottom scrolled to the end', () => {
    expect(overlayBox(scroll(0), 800)).toEqual({ top: 0, height: 100 });
    expect(overlayBox(scroll(1), 800).top).toBeCloseTo(700);
    // A document shorter than eight views moves the overlay with the scroll, at an eighth of it.
    expect(overlayBox({ clientHeight: 800, scrollHeight: 1200, scrollTop: 400 }, 800).top).toBe(400 / SCALE);
  });

  it('a press at the top of the minimap scrolls to the top, at its bottom to the end', () => {
    expect(scrollTopFor(scroll(0), 0)).toBeLessThanOrEqual(0);
    expect(scrollTopFor(scroll(1), 800)).toBeGreaterThanOrEqual(2_000_008 - 800);
  });
});
