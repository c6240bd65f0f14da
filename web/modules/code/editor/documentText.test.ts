// The editor's whole text kept from its changes equals the text read out of the document.
import { describe, expect, it } from 'vitest';
import { EditorState, type TransactionSpec } from '@codemirror/state';
import { applyChanges, DocumentText } from './documentText';
import { GRAMMAR_IDS, grammarFor } from './editorLanguages';

type Spec = (state: EditorState) => TransactionSpec;

const START = 'line one\nline two\n\nline four';
const CASES: Array<[string, Spec]> = [
  ['a character typed', () => ({ changes: { from: 4, insert: 'x' } })],
  ['a line break typed', () => ({ changes: { from: 8, insert: '\n' } })],
  ['text deleted across lines', () => ({ changes: { from: 5, to: 15 } })],
  [
    'several changes at once',
    () => ({
      changes: [
        { from: 0, insert: '> ' },
        { from: 9, to: 13, insert: 'LINE' },
        { from: 28, insert: '!' },
      ],
    }),
  ],
  ['the whole document replaced', (s) => ({ changes: { from: 0, to: s.doc.length, insert: 'a\nb' } })],
  ['everything deleted', (s) => ({ changes: { from: 0, to: s.doc.length } })],
  ['lines pasted with carriage returns', () => ({ changes: { from: 0, insert: 'x\r\ny\r\n' } })],
];

describe('the text after a change', () => {
  it.each(CASES)('%s', (_label, spec) => {
    const state = EditorState.create({ doc: START });
    const after = state.update(spec(state));
    expect(applyChanges(state.doc.toString(), after.changes)).toBe(after.newDoc.toString());
    expect(new DocumentText(START).apply(after.changes)).toBe(after.newDoc.toString());
  });

  // Typing in runs at one place, jumps elsewhere, deletions, large pastes and multi-range changes.
  it('follows a long mixed series of edits exactly', () => {
    let seed = 7;
    const random = (n: number) => (seed = (seed * 1103515245 + 12345) % 2 ** 31) % n;
    const bigLine = 'x'.repeat(1000) + '\n';
    let state = EditorState.create({ doc: 'abc\n'.repeat(500) });
    const kept = new DocumentText(state.doc.toString());
    let at = 10;
    for (let step = 0; step < 800; step++) {
      const length = state.doc.length;
      const kind = random(100);
      let spec: TransactionSpec;
      if (kind < 60) spec = { changes: { from: Math.min(at, length), insert: 'k' } };
      else if (kind < 75) spec = { changes: { from: Math.max(0, Math.min(at, length) - 1), to: Math.min(at, length) } };
      else if (kind < 85) {
        at = random(length + 1);
        spec = { changes: { from: at, insert: 'jump' } };
      } else if (kind < 88) spec = { changes: { from: random(length + 1), insert: bigLine.repeat(1 + random(100)) } };
      else if (kind < 95) {
        const from = random(length + 1);
        spec = { changes: { from, to: Math.min(length, from + random(20000)) } };
      } else
        spec = {
          changes: [
            { from: 0, insert: '#' },
            { from: length, insert: '$' },
          ],
        };
      const tr = state.update(spec);
      state = tr.state;
      at = Math.min(at + 1, state.doc.length);
      expect(kept.apply(tr.changes)).toBe(state.doc.toString());
    }
  });
});

describe('grammars', () => {
  it('has a grammar for the 23 ids and none for any other', () => {
    expect(GRAMMAR_IDS).toHaveLength(23);
    for (const id of GRAMMAR_IDS) expect(grammarFor(id)).not.toEqual([]);
    for (const id of ['ruby', 'plaintext', 'shell', 'constructor', '']) expect(grammarFor(id)).toEqual([]);
  });
});
