// The editor's whole text kept from its changes equals the text read out of the document.
import { describe, expect, it } from 'vitest';
import { EditorState, type TransactionSpec } from '@codemirror/state';
import { applyChanges } from './documentText';
import { GRAMMAR_IDS, grammarFor } from './editorLanguages';

describe('the text after a change', () => {
  const start = 'line one\nline two\n\nline four';
  it.each<[string, (state: EditorState) => TransactionSpec]>([
    ['a character typed', () => ({ changes: { from: 4, insert: 'x' } })],
    ['a line break typed', () => ({ changes: { from: 8, insert: '\n' } })],
    ['text deleted across lines', () => ({ changes: { from: 5, to: 15 } })],
    ['several changes at once', () => ({ changes: [{ from: 0, insert: '> ' }, { from: 9, to: 13, insert: 'LINE' }, { from: 28, insert: '!' }] })],
    ['the whole document replaced', (s) => ({ changes: { from: 0, to: s.doc.length, insert: 'a\nb' } })],
    ['everything deleted', (s) => ({ changes: { from: 0, to: s.doc.length } })],
    ['lines pasted with carriage returns', () => ({ changes: { from: 0, insert: 'x\r\ny\r\n' } })],
  ])('%s', (_label, spec) => {
    const state = EditorState.create({ doc: start });
    const after = state.update(spec(state));
    expect(applyChanges(state.doc.toString(), after.changes)).toBe(after.newDoc.toString());
  });
});

describe('grammars', () => {
  it('has a grammar for the 23 ids and none for any other', () => {
    expect(GRAMMAR_IDS).toHaveLength(23);
    for (const id of GRAMMAR_IDS) expect(grammarFor(id)).not.toEqual([]);
    for (const id of ['ruby', 'plaintext', 'shell', 'constructor', '']) expect(grammarFor(id)).toEqual([]);
  });
});
