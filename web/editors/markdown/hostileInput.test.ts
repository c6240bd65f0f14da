// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { markdownParser } from './parser';
import { markdownSerializer } from './serializer';
import { fromCompact, type CompactNode } from './testing/compactDocument';

const rewrite = (text: string) => markdownSerializer.serialize(markdownParser.parse(text));

describe('any text reads', () => {
  it.each<[string, string]>([
    ['an unclosed fence', '```js\na\n\n- [x] b'],
    ['a thousand nested quotes', `${'>'.repeat(1000)} deep`],
    ['deeply nested lists', Array.from({ length: 200 }, (_, depth) => `${'  '.repeat(depth)}- x`).join('\n')],
    ['NUL characters', 'a\u0000b\n\n\u0000'],
    ['lone surrogates', 'a\ud800b \udc00 [[\ud800]] `\udfff` [x](\ud800)'],
    ['CR and CRLF line ends', 'a\r\n\r\n- b\rc\r\n'],
    ['ten thousand open wikilinks', '[['.repeat(10_000)],
    ['emphasis runs', `${'*'.repeat(10_000)}a${'_'.repeat(10_000)}`],
    ['unclosed links', '[a]('.repeat(5_000)],
    ['images nested three thousand deep', `${'!['.repeat(3_000)}a${'](x)'.repeat(3_000)}`],
    ['pipes everywhere', `${'| '.repeat(2_000)}\n${'|-'.repeat(2_000)}\n${'|\\'.repeat(2_000)}`],
    ['an embed with a thousand key lines', `\`\`\`json-table\n${'path: x\n'.repeat(1_000)}`],
    ['control characters', '\u0001\u0007\u001b[31m\u007f # x'],
  ])('%s, and what it writes is stable', (_name, text) => {
    const written = rewrite(text);
    expect(rewrite(written)).toBe(written);
  });

  it('turns NUL into the replacement character', () => {
    expect(rewrite('a\u0000b')).toBe('a\ufffdb');
  });
});

// A pasted checkbox reads back as the text "[ ]", so such a document settles one read later.
describe('anything the schema holds writes, and settles', () => {
  const p = (...inline: CompactNode[]): CompactNode => ['paragraph', ...inline];
  it.each<[string, CompactNode]>([
    [
      'pasted checkboxes everywhere',
      [
        'doc',
        ['heading', ['checkbox']],
        ['table', ['table_row', ['table_cell', ['checkbox', { checked: true }]]]],
        p(['checkbox']),
      ],
    ],
    [
      'a ragged table with empty cells',
      ['doc', ['table', ['table_row', ['table_cell']], ['table_row', ['table_header'], ['table_cell', 'x'], ['table_header']]]],
    ],
    [
      'empty paragraphs and items',
      ['doc', p(), ['bullet_list', ['list_item', p()], ['list_item', p(), p()]], ['blockquote', p()], p()],
    ],
    [
      'marked breaks and images',
      [
        'doc',
        p(
          { node: ['hard_break'], marks: ['strong'] },
          { node: ['image', { src: '' }], marks: ['code', { wikilink: { href: '' } }] },
        ),
      ],
    ],
    [
      'odd list numbers',
      [
        'doc',
        ['ordered_list', { order: -3 }, ['list_item', p('a')]],
        ['ordered_list', { order: 2.5 }, ['list_item', p('b')]],
        ['ordered_list', { order: 999_999_999 }, ['list_item', p('c')], ['list_item', p('d')]],
      ],
    ],
  ])('%s', (_name, compact) => {
    const settled = rewrite(markdownSerializer.serialize(fromCompact(compact)));
    expect(rewrite(settled)).toBe(settled);
  });
});
