// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { JsonTextDocument } from './jsonDocument';
import { jsonText, LosslessNumber, parseJson } from './jsonValues';

type Op = ['set', number, string, unknown] | ['append', Record<string, unknown>] | ['delete', number];

function run(text: string, ops: Op[]): string {
  const doc = JsonTextDocument.open(text);
  for (const op of ops) {
    if (op[0] === 'set') doc.setCell(op[1], op[2], op[3]);
    else if (op[0] === 'append') doc.appendRow(op[1]);
    else doc.deleteRow(op[1]);
  }
  return doc.text;
}

const PRETTY = `[
  {
    "id": 12345678901234567890,
    "price": 1.10,
    "name": "caf\\u00e9"
  },
  {
    "id": 2,
    "price": 1e2,
    "name": "b"
  }
]
`;
const LINES = '\uFEFF[\r\n\t{"a": 1, "b": 1.50},\r\n\t{"a": 2},\r\n\t{"a": 3, "b": -0}\r\n]';
const MINIFIED = '[{"a":1,"b":"x"},{"a":2},3]';

describe('a JSON file edited through the table', () => {
  it.each<[string, string, Op[], string]>([
    [
      'a cell of a pretty file: only its value changes',
      PRETTY,
      [['set', 1, 'name', 'bee']],
      PRETTY.replace('"name": "b"', '"name": "bee"'),
    ],
    [
      'a number typed exactly as written',
      PRETTY,
      [['set', 0, 'price', new LosslessNumber('2.50')]],
      PRETTY.replace('1.10', '2.50'),
    ],
    [
      'tabs, CRLF, a byte-order mark and no final newline',
      LINES,
      [
        ['set', 1, 'a', 20],
        ['set', 2, 'b', null],
      ],
      '\uFEFF[\r\n\t{"a": 1, "b": 1.50},\r\n\t{"a": 20},\r\n\t{"a": 3, "b": null}\r\n]',
    ],
    [
      'a missing cell, laid out like the row: one line, many lines, an empty row',
      `[\n  {"a": 1},\n  {\n    "a": 2\n  },\n  {}\n]\n`,
      [
        ['set', 0, 'b', 'x'],
        ['set', 1, 'b', [1, 2]],
        ['set', 2, 'b', true],
      ],
      `[\n  {"a": 1, "b": "x"},\n  {\n    "a": 2,\n    "b": [1,2]\n  },\n  {"b": true}\n]\n`,
    ],
    [
      'rows added after many-line rows and after one-line rows',
      PRETTY,
      [['append', { id: '', price: '', name: '' }]],
      PRETTY.replace(
        '    "name": "b"\n  }\n]',
        '    "name": "b"\n  },\n  {\n    "id": "",\n    "price": "",\n    "name": ""\n  }\n]',
      ),
    ],
    [
      'a row added to a one-line file, laid out like its last object row',
      MINIFIED,
      [['append', { a: '' }]],
      '[{"a":1,"b":"x"},{"a":2},3,{"a":""}]',
    ],
    ['an empty array', '[\n]\n', [['append', {}]], '[{}\n]\n'],
    ['a one-row array', '[\n  {"a": 1}\n]', [['append', { a: '' }]], '[\n  {"a": 1},\n  {"a": ""}\n]'],
    [
      'rows removed first, in the middle, last, and the only one',
      `[\n  {"a": 1},\n  {"a": 2},\n  {"a": 3},\n  {"a": 4}\n]\n`,
      [
        ['delete', 0],
        ['delete', 1],
        ['delete', 1],
      ],
      `[\n  {"a": 2}\n]\n`,
    ],
    ['the only row', '[ {"a": 1} ]\n', [['delete', 0]], '[]\n'],
    [
      'edits after rows before them changed length',
      MINIFIED,
      [
        ['set', 0, 'b', 'a much longer text'],
        ['delete', 1],
        ['set', 0, 'a', 7],
        ['append', { a: '' }],
        ['set', 2, 'a', 8],
      ],
      '[{"a":7,"b":"a much longer text"},3,{"a":8}]',
    ],
    [
      'a row added and removed again',
      PRETTY,
      [
        ['append', { id: '' }],
        ['delete', 2],
      ],
      PRETTY,
    ],
    [
      'a key written twice with the same value, and the key "__proto__"',
      '[{"k": 1, "__proto__": 2, "k": 1}]',
      [
        ['set', 0, 'k', 5],
        ['set', 0, '__proto__', 'p'],
      ],
      '[{"k": 5, "__proto__": "p", "k": 5}]',
    ],
  ])('%s', (_name, text, ops, expected) => {
    expect(run(text, ops)).toBe(expected);
  });

  it('reads numbers as written and shows a file with a key twice over different values as read-only', () => {
    const doc = JsonTextDocument.open(PRETTY);
    expect(jsonText(doc.data)).toBe('[{"id":12345678901234567890,"price":1.10,"name":"café"},{"id":2,"price":1e2,"name":"b"}]');
    expect(doc.readOnlyReason).toBeUndefined();
    const twice = JsonTextDocument.open('[{"a": 1, "b": {"c": 1, "c": 2}}]');
    expect(twice.readOnlyReason).toBe(
      'The key "c" appears twice in one object with different values, so this file opens read-only: saving could not keep both.',
    );
    expect(parseJson('{"c": 1, "c": 2}').value).toEqual({ c: 2 });
  });

  it('refuses what is not JSON and edits nothing but the rows of an array', () => {
    expect(() => JsonTextDocument.open('[1,')).toThrow(SyntaxError);
    expect(() => JsonTextDocument.open('{"a": 1}').setCell(0, 'a', 2)).toThrow('Only the rows of an array can be edited');
    expect(() => JsonTextDocument.open('[1]').setCell(0, 'a', 2)).toThrow('Only the cells of object rows can be edited');
    expect(() => JsonTextDocument.open('[1]').deleteRow(1)).toThrow('No row 1');
  });
});
