// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { markdownParser } from './parser';
import { markdownSerializer } from './serializer';
import { fromCompact, toCompact, type CompactMark, type CompactNode } from './testing/compactDocument';

const write = (compact: CompactNode) => markdownSerializer.serialize(fromCompact(compact));
const doc = (...blocks: CompactNode[]): CompactNode => ['doc', ...blocks];
const p = (...inline: CompactNode[]): CompactNode => ['paragraph', ...inline];
const item = (...blocks: CompactNode[]): CompactNode => ['list_item', ...blocks];
const bullets = (...items: CompactNode[]): CompactNode => ['bullet_list', ...items];
const marked = (text: string, ...marks: CompactMark[]): CompactNode => ({ text, marks });
const wiki = (text: string, href: string) => marked(text, { wikilink: { href } });
const link = (text: string, href: string, title: string | null = null) =>
  marked(text, { link: title ? { href, title } : { href } });
const br: CompactNode = ['hard_break'];
const row = (kind: string, ...cells: CompactNode[][]): CompactNode => [
  'table_row',
  ...cells.map((content): CompactNode => [kind, ...content]),
];

/** Cases written from built documents, each checked to read back as the same document. */
function writeCases(cases: [string, CompactNode, string][]) {
  it.each(cases)('%s', (_name, compact, expected) => {
    expect(write(compact)).toBe(expected);
  });
}

describe('writing Markdown', () => {
  describe('blocks', () => {
    writeCases([
      ['one empty paragraph is the empty text', doc(p()), ''],
      ['blocks are separated by one blank line, with no final line break', doc(p('a'), p('b')), 'a\n\nb'],
      ['a heading', doc(['heading', { level: 2 }, 'Setup']), '## Setup'],
      ['an empty heading', doc(['heading']), '# '],
      ['a rule', doc(p('a'), ['horizontal_rule']), 'a\n\n---'],
      ['a block quote', doc(['blockquote', p('a'), p('b')]), '> a\n>\n> b'],
      ['a nested block quote', doc(['blockquote', ['blockquote', p('a')], p('b')]), '> > a\n>\n> b'],
      ['a code block with params', doc(['code_block', { params: 'py' }, 'print(1)']), '```py\nprint(1)\n```'],
      ['code holding a fence', doc(['code_block', 'a\n```\nb']), '````\na\n```\nb\n````'],
      ['code holding a longer run', doc(['code_block', 'x ````` y']), '``````\nx ````` y\n``````'],
      ['params holding a backtick: a tilde fence', doc(['code_block', { params: 'a`b' }, 'x']), '~~~a`b\nx\n~~~'],
      ['an empty code block', doc(['code_block']), '```\n```'],
      ['code with empty lines', doc(['code_block', '\na\n\n\nb\n']), '```\n\na\n\n\nb\n\n```'],
      [
        'code with empty lines in a list',
        doc(bullets(item(p('x'), ['code_block', 'a\n\nb']))),
        '- x\n\n  ```\n  a\n\n  b\n  ```',
      ],
      ['code keeps its text, task markers and all', doc(['code_block', '- [x] a\n☐ b\n\\*']), '```\n- [x] a\n☐ b\n\\*\n```'],
      ['code in a quote, empty lines trimmed', doc(['blockquote', ['code_block', 'a\n\nb']]), '> ```\n> a\n>\n> b\n> ```'],
    ]);
  });

  describe('escaping text', () => {
    writeCases([
      ['a leading "#"', doc(p('# not a heading')), '\\# not a heading'],
      ['a leading number with a point', doc(p('3. items')), '3\\. items'],
      ['a leading number with a parenthesis', doc(p('3) items')), '3\\) items'],
      ['a number and point alone', doc(p('1.')), '1\\.'],
      ['a leading "+" alone', doc(p('+')), '\\+'],
      ['a leading "-", ">" and "*"', doc(p('- a'), p('> b'), p('*c')), '\\- a\n\n\\> b\n\n\\*c'],
      ['Markdown characters that cannot act stay', doc(p('a*b_c [d] `e` ~f \\g 2 * 3')), 'a*b_c [d] \\`e\\` ~f \\g 2 * 3'],
      ['"_" between word characters stays', doc(p('snake_case _x_')), 'snake_case \\_x\\_'],
      ['an entity', doc(p('&amp; &#35; &#x41; AT&T &nosuch;')), '\\&amp; \\&#35; \\&#x41; AT&T &nosuch;'],
      ['an autolink', doc(p('<http://x.org> <a@b.org> a < b > c')), '\\<http://x.org> \\<a@b.org> a < b > c'],
      ['"!" before a link', doc(p('wow!', link('a', 'u'))), 'wow\\![a](u)'],
      ['white space at the start of a line', doc(p('    code?')), 'code?'],
      ['a closing "#" run of a heading', doc(['heading', 'C# and F #']), '# C# and F \\#'],
      ['a heading of "#"s', doc(['heading', '#######']), '# \\#######'],
      ['a heading that looks like a list', doc(['heading', '1. Intro']), '# 1\\. Intro'],
      ['glyphs outside list items stay glyphs', doc(p('☐ Buy milk'), p('Legend: ☑ done')), '☐ Buy milk\n\nLegend: ☑ done'],
    ]);
  });

  describe('hard breaks', () => {
    writeCases([
      ['between texts', doc(p('a', br, 'b')), 'a\\\nb'],
      ['at the end of a paragraph', doc(p('a', br)), 'a'],
      ['before white space only', doc(p('a', br, ' ')), 'a '],
      ['two in a row', doc(p('a', br, br, 'b')), 'a\\\n\\\nb'],
      ['in a list item', doc(bullets(item(p('a', br, 'b')))), '- a\\\n  b'],
      ['a new line that would start a list', doc(p('a', br, '- b', br, '1. c')), 'a\\\n\\- b\\\n1\\. c'],
      [
        'a new line that would underline or make a table',
        doc(p('a', br, '===', br, '| b', br, ':-')),
        'a\\\n\\===\\\n\\| b\\\n\\:-',
      ],
      ['in a heading: a space', doc(['heading', 'a', br, 'b']), '# a b'],
    ]);
  });

  describe('marks', () => {
    writeCases([
      [
        'emphasis, strong and strikethrough',
        doc(p(marked('a', 'em'), ' ', marked('b', 'strong'), ' ', marked('c', 'strikethrough'))),
        '*a* **b** ~~c~~',
      ],
      ['white space moves outside emphasis', doc(p('a', marked(' b ', 'em'), 'c')), 'a *b* c'],
      ['nested marks continue', doc(p(marked('a', 'strong'), marked('b', 'strong', 'em'))), '**a*b***'],
      ['code', doc(p(marked('a*b', 'code'))), '`a*b`'],
      ['code holding a backtick', doc(p(marked('a`b', 'code'))), '`` a`b ``'],
      ['code holding double backticks', doc(p(marked('``', 'code'))), '``` `` ```'],
      ['code with a space at both ends', doc(p(marked(' a ', 'code'))), '`  a  `'],
      ['code of spaces only', doc(p(marked('  ', 'code'))), '`  `'],
      ['struck code: the span inside', doc(p(marked('x', 'code', 'strikethrough'))), '~~`x`~~'],
      ['code in a link', doc(p(marked('x', { link: { href: 'u' } }, 'code'))), '[`x`](u)'],
      ['a link with a title', doc(p(link('a', 'u', 'say "hi"'))), '[a](u "say \\"hi\\"")'],
      ['a title with a backslash', doc(p(link('a', 'u', 'C:\\dir\\'))), '[a](u "C:\\dir\\\\")'],
      [
        'a destination with a space',
        doc(p(link('shopping list.md', 'shopping list.md'))),
        '[shopping list.md](<shopping list.md>)',
      ],
      ['balanced parentheses', doc(p(link('a', 'x_(y)'))), '[a](x_(y))'],
      ['unbalanced parentheses', doc(p(link('a', 'x(y'), ' ', link('b', 'y)'))), '[a](<x(y>) [b](<y)>)'],
      ['angle brackets and a line break', doc(p(link('a', '<x> y\nz'))), '[a](<\\<x\\> y%0Az>)'],
      ['a backslash before punctuation', doc(p(link('a', 'a\\(b\\'))), '[a](<a\\\\(b\\\\>)'],
      ['an entity in a destination', doc(p(link('a', '?a=1&amp;b'))), '[a](?a=1\\&amp;b)'],
      ['an empty destination', doc(p(link('a', ''))), '[a]()'],
      ['marks inside a link', doc(p(link('a ', 'u'), marked('b', { link: { href: 'u' } }, 'em'))), '[a *b*](u)'],
    ]);
  });

  describe('images', () => {
    writeCases([
      [
        'alt, source and title',
        doc(p(['image', { src: 'a.png', alt: 'A [b]', title: 'T "q"' }])),
        '![A \\[b\\]](a.png "T \\"q\\"")',
      ],
      ['no alt', doc(p(['image', { src: 'a.png' }])), '![](a.png)'],
      ['a source with a space', doc(p(['image', { src: 'my pic.png', alt: 'x' }])), '![x](<my pic.png>)'],
      ['in a link', doc(p({ node: ['image', { src: 'a.png' }], marks: [{ link: { href: 'u' } }] })), '[![](a.png)](u)'],
      [
        'in a wikilink: a link',
        doc(p({ node: ['image', { src: 'a.png' }], marks: [{ wikilink: { href: 'a.md' } }] })),
        '[![](a.png)](a.md)',
      ],
    ]);
  });

  describe('wikilinks', () => {
    writeCases([
      ['the short form', doc(p(wiki('Project Plan', 'Project Plan.md'))), '[[Project Plan]]'],
      [
        'another letter case takes the long form',
        doc(p(wiki('project plan', 'Project Plan.md'))),
        '[[Project Plan|project plan]]',
      ],
      ['a label', doc(p(wiki('The Plan', 'plan.md'))), '[[plan|The Plan]]'],
      ['a label with spaces for dashes', doc(p(wiki('my page', 'my-page.md'))), '[[my-page|my page]]'],
      ['a target with a "."', doc(p(wiki('notes/list.txt', 'notes/list.txt'))), '[[notes/list.txt]]'],
      ['.md kept when the rest holds a "."', doc(p(wiki('v1.2.md', 'v1.2.md'))), '[[v1.2.md]]'],
      ['.md kept in the long form', doc(p(wiki('release', 'v1.2.md'))), '[[v1.2.md|release]]'],
      ['the label is not escaped', doc(p(wiki('_draft', '_draft.md'))), '[[_draft]]'],
      ['a label with "|"', doc(p(wiki('b|c', 'a.md'))), '[[a|b|c]]'],
      ['at the end of a paragraph', doc(p('see ', wiki('Notes', 'Notes.md'))), 'see [[Notes]]'],
      ['"(" after it', doc(p(wiki('a', 'a.md'), '(b)')), '[[a]]\\(b)'],
      ['an address no target gives: a link', doc(p(wiki('Read me', 'README'))), '[Read me](README)'],
      [
        'a label the reader would cut: a link',
        doc(p(wiki('a]', 'a.md'), ' ', wiki('x]]y', 'x.md'))),
        '[a\\]](a.md) [x\\]\\]y](x.md)',
      ],
      [
        'a label in two marks: two wikilinks',
        doc(p(wiki('a', 'a.md'), marked('b', 'strong', { wikilink: { href: 'a.md' } }))),
        '[[a]]**[[a|b]]**',
      ],
      [
        'a label over a break: a link',
        doc(p(wiki('a', 'a.md'), { node: br, marks: [{ wikilink: { href: 'a.md' } }] }, wiki('b', 'a.md'))),
        '[a\\\nb](a.md)',
      ],
      ['code on the label is dropped', doc(p(marked('a', 'code', { wikilink: { href: 'a.md' } }))), '[[a]]'],
      [
        'inside a link',
        doc(p(link('see ', 'u'), marked('a', { link: { href: 'u' } }, { wikilink: { href: 'a.md' } }))),
        '[see [[a]]](u)',
      ],
      [
        'inside a link, a label no wikilink form holds: the label only',
        doc(p(marked('a]', { link: { href: 'u' } }, { wikilink: { href: 'a.md' } }))),
        '[a\\]](u)',
      ],
    ]);
  });

  describe('lists', () => {
    writeCases([
      ['bullets, always loose', doc(bullets(item(p('a')), item(p('b')))), '- a\n\n- b'],
      ['task items', doc(bullets(item(p('☑ Done')), item(p('☐ Later')))), '- [x] Done\n\n- [ ] Later'],
      [
        'a task item with "(" or ":" after the marker',
        doc(bullets(item(p('☑(a)')), item(p('☐: b')))),
        '- [x]\\(a)\n\n- [ ]\\: b',
      ],
      ['a task glyph under a mark stays a glyph', doc(bullets(item(p(marked('☐ a', 'strong'))))), '- **☐ a**'],
      ['a glyph in a later paragraph stays a glyph', doc(bullets(item(p('a'), p('☐ b')))), '- a\n\n  ☐ b'],
      [
        'ordered from 9: numbers right-aligned',
        doc(['ordered_list', { order: 9 }, item(p('a')), item(p('b'), p('c'))]),
        ' 9. a\n\n10. b\n\n    c',
      ],
      ['ordered from 0', doc(['ordered_list', { order: 0 }, item(p('a'))]), '0. a'],
      [
        'lists of a kind in a row: the other marker',
        doc(bullets(item(p('a'))), bullets(item(p('b'))), bullets(item(p('c')))),
        '- a\n\n\n* b\n\n\n- c',
      ],
      [
        'ordered lists in a row: the other delimiter',
        doc(['ordered_list', item(p('a'))], ['ordered_list', { order: 5 }, item(p('b'))]),
        '1. a\n\n\n5) b',
      ],
      ['a list after a paragraph after a list', doc(bullets(item(p('a'))), p('x'), bullets(item(p('b')))), '- a\n\nx\n\n- b'],
      ['nested lists', doc(bullets(item(p('a'), ['ordered_list', item(p('b'))]))), '- a\n\n  1. b'],
      ['an empty item: its bare marker', doc(bullets(item(p()), item(p('b')))), '-\n\n- b'],
      ['an item opening with code', doc(bullets(item(p(), ['code_block', 'x']))), '- ```\n  x\n  ```'],
      ['an item opening with a rule', doc(bullets(item(p(), ['horizontal_rule']))), '-\n  ---'],
      ['a list in a quote', doc(['blockquote', bullets(item(p('a')), item(p('b')))]), '> - a\n>\n> - b'],
    ]);
  });

  describe('checkboxes', () => {
    writeCases([
      ['ticked and not', doc(p(['checkbox', { checked: true }], ' a ', ['checkbox'], ' b')), '[x] a [ ] b'],
      ['at the start of a list item: a task', doc(bullets(item(p(['checkbox'], ' a')))), '- [ ] a'],
      ['before ":" or "("', doc(p(['checkbox'], ': a ', ['checkbox'], '(b)')), '[ ]\\: a [ ]\\(b)'],
    ]);
  });

  describe('tables', () => {
    writeCases([
      [
        'columns padded, alignment in the delimiter row',
        doc([
          'table',
          row('table_header', ['Name'], ['Age']),
          ['table_row', ['table_cell', 'Ada'], ['table_cell', { align: 'right' }, '36']],
        ]),
        '| Name | Age |\n| ---- | --- |\n| Ada  | 36  |',
      ],
      [
        'the first row gives the alignment',
        doc([
          'table',
          [
            'table_row',
            ['table_header', { align: 'left' }, 'a'],
            ['table_header', { align: 'center' }, 'b'],
            ['table_header', { align: 'right' }, 'c'],
          ],
        ]),
        '| a   | b   | c   |\n| :-- | :-: | --: |',
      ],
      [
        'cells keep marks, links, code and images',
        doc([
          'table',
          row('table_header', [marked('b', 'strong'), ' ', link('l', 'u')], [marked('c', 'code'), ['image', { src: 'i.png' }]]),
        ]),
        '| **b** [l](u) | `c`![](i.png) |\n| ------------ | ------------- |',
      ],
      [
        '"|" is escaped everywhere in a cell',
        doc(['table', row('table_header', ['a|b ', marked('c|d', 'code')], [wiki('y', 'x.md'), ' ', wiki('q', 'p|q.md')])]),
        '| a\\|b `c\\|d` | [[x\\|y]] [q](p\\|q.md) |\n| ----------- | --------------------- |',
      ],
      [
        'a hard break is a space; white space at the ends goes',
        doc(['table', row('table_header', [' a', br, 'b '])]),
        '| a b |\n| --- |',
      ],
      [
        'a first row of body cells is the header',
        doc(['table', row('table_cell', ['a']), row('table_cell', ['b'])]),
        '| a   |\n| --- |\n| b   |',
      ],
      [
        'empty cells',
        doc(['table', row('table_header', [], []), row('table_cell', [], ['x'])]),
        '|     |     |\n| --- | --- |\n|     | x   |',
      ],
      [
        'a ragged table keeps every cell',
        doc(['table', row('table_header', ['a']), row('table_cell', ['b'], ['c'], ['d'])]),
        '| a   |     |     |\n| --- | --- | --- |\n| b   | c   | d   |',
      ],
      [
        'short rows are filled',
        doc(['table', row('table_header', ['a'], ['b']), row('table_cell', ['c'])]),
        '| a   | b   |\n| --- | --- |\n| c   |     |',
      ],
      [
        'widths count the written text',
        doc(['table', row('table_header', [marked('x', 'em')]), row('table_cell', ['[a](b)'])]),
        '| *x*     |\n| ------- |\n| \\[a](b) |',
      ],
      ['in a list item', doc(bullets(item(p('t'), ['table', row('table_header', ['a'])]))), '- t\n\n  | a   |\n  | --- |'],
    ]);
  });

  describe('embeds', () => {
    writeCases([
      [
        'a JSON table, every key',
        doc(['json_table_embed', { path: 'data/users.json', columns: 'name, email', search: true }]),
        '```json-table\npath: data/users.json\ncolumns: name, email\nsearch: true\n```',
      ],
      ['a JSON table, path only', doc(['json_table_embed', { path: 'a.json', columns: '' }]), '```json-table\npath: a.json\n```'],
      [
        'an SQL table',
        doc(['sql_table_embed', { path: 'db.sqlite', query: 'SELECT 1', columns: 'One' }]),
        '```sql-table\npath: db.sqlite\nquery: SELECT 1\ncolumns: One\n```',
      ],
      [
        'a line break in a value',
        doc(['sql_table_embed', { path: 'db.sqlite', query: 'SELECT *\nFROM t\n```' }]),
        '```sql-table\npath: db.sqlite\nquery: SELECT * FROM t ```\n```',
      ],
      ['in a quote', doc(['blockquote', ['json_table_embed', { path: 'a.json' }]]), '> ```json-table\n> path: a.json\n> ```'],
    ]);
  });

  describe('escaping only what would change the meaning', () => {
    writeCases([
      ['stars that could pair', doc(p('a*b and c*d')), 'a\\*b and c\\*d'],
      ['a star beside emphasis', doc(p('2*3 ', marked('x', 'em'))), '2\\*3 *x*'],
      ['underscores that could pair', doc(p('_a_ b')), '\\_a\\_ b'],
      ['tildes that could pair, a single tilde', doc(p('~~a~~ ~b')), '\\~\\~a\\~\\~ ~b'],
      ['a tilde beside strikethrough', doc(p('a~', marked('b', 'strikethrough'))), 'a\\~~~b~~'],
      ['backticks: one run stays, two could make code', doc(p('a ` b'), p('`c` d')), 'a ` b\n\n\\`c\\` d'],
      ['brackets before "(" or "["', doc(p('[a](b) [c][d] [e]')), '\\[a](b) \\[c][d] [e]'],
      [
        'brackets around a defined label',
        doc(p('[site] [other]'), ['reference_definitions', '[site]: /s']),
        '\\[site] [other]\n\n[site]: /s',
      ],
      ['a line that would be a definition', doc(p('[a]: b')), '\\[a]: b'],
      ['a wikilink lookalike', doc(p('[[a]] and [[b')), '\\[[a]] and [[b'],
      ['a backslash before punctuation or a letter', doc(p('C:\\dir \\* \\')), 'C:\\dir \\\\* \\'],
      ['a line of underscores', doc(p('___')), '\\___'],
      ['a fence', doc(p('```js'), p('~~~')), '\\```js\n\n\\~~~'],
      ['"+++" opening the document', doc(p('+++'), p('+++')), '\\+++\n\n+++'],
      ['a line break in the text', doc(p('a\nb')), 'a&#10;b'],
      ['a tab at the start of a line', doc(p('\ta')), '&#9;a'],
    ]);
  });

  describe('emphasis delimiters', () => {
    writeCases([
      [
        'emphasis around a link stays open',
        doc(p(marked('foo ', 'em'), marked('bar', { link: { href: '/url' } }, 'em'))),
        '*foo [bar](/url)*',
      ],
      ['the longer mark outside', doc(p(marked('foo', 'em', 'strong'), marked(' bar', 'strong'))), '***foo* bar**'],
      ['inside a word: "*"', doc(p('foo', marked('bar', 'em', 'strong'), 'baz')), 'foo***bar***baz'],
      ['emphasis against strong: "*" where it reads back', doc(p(marked('a', 'em'), marked('b', 'strong'))), '*a***b**'],
      ['emphasis after punctuation against strong: "_"', doc(p(marked('a.', 'em'), marked('b', 'strong'))), '_a._**b**'],
      ['strong after punctuation against emphasis: "_"', doc(p(marked('a.', 'strong'), marked('b', 'em'))), '__a.__*b*'],
    ]);
  });

  describe('what the editor cannot show', () => {
    writeCases([
      [
        'front matter, as read',
        doc(['front_matter', 'title: Hello\ntags: [a, b]'], p('x')),
        '---\ntitle: Hello\ntags: [a, b]\n---\n\nx',
      ],
      ['TOML front matter', doc(['front_matter', { open: '+++', close: '+++' }, 'a = 1']), '+++\na = 1\n+++'],
      ['empty front matter', doc(['front_matter'], p('x')), '---\n---\n\nx'],
      ['a rule opening the document', doc(['horizontal_rule'], p('a'), ['horizontal_rule']), '***\n\na\n\n---'],
      ['definitions, line by line', doc(p('a'), ['reference_definitions', '[a]: /x\n[b]: /y "T"']), 'a\n\n[a]: /x\n[b]: /y "T"'],
      ['definitions in a list item', doc(bullets(item(['reference_definitions', '[a]: /x\n[b]: /y']))), '- [a]: /x\n  [b]: /y'],
      ['emptied definitions: nothing', doc(p('a'), ['reference_definitions'], p('b')), 'a\n\nb'],
      ['a link without text', doc(p('a', ['empty_link', { href: '#top' }])), 'a[](#top)'],
    ]);
  });

  describe('references', () => {
    const defs: CompactNode = ['reference_definitions', '[a]: /x'];
    const ref = (text: string, label: string, form: string, href = '/x') =>
      marked(text, { link: { href, reference: { label, form } } });
    writeCases([
      [
        'full, collapsed and shortcut, as read',
        doc(p(ref('one', 'A', 'full'), ' ', ref('a', 'a', 'collapsed'), ' ', ref('A', 'A', 'shortcut')), defs),
        '[one][A] [a][] [A]\n\n[a]: /x',
      ],
      ['a shortcut whose text changed: full', doc(p(ref('b', 'a', 'shortcut')), defs), '[b][a]\n\n[a]: /x'],
      [
        'a shortcut with marked text: full',
        doc(p(marked('a', 'em', { link: { href: '/x', reference: { label: 'a', form: 'shortcut' } } })), defs),
        '[*a*][a]\n\n[a]: /x',
      ],
      [
        'a shortcut before "(" or "["',
        doc(p(ref('a', 'a', 'shortcut'), '(b) ', ref('a', 'a', 'shortcut'), '[c]'), defs),
        '[a]\\(b) [a]\\[c]\n\n[a]: /x',
      ],
      ['a label the document no longer defines: inline', doc(p(ref('a', 'gone', 'full'))), '[a](/x)'],
      [
        'an image',
        doc(p(['image', { src: 'p.png', alt: 'pic', reference: { label: 'a', form: 'full' } }]), defs),
        '![pic][a]\n\n[a]: /x',
      ],
      [
        'an empty link',
        doc(p(['empty_link', { href: '/x', reference: { label: 'a', form: 'full' } }]), defs),
        '[][a]\n\n[a]: /x',
      ],
    ]);
  });

  it('writes one block on its own, trimmed', () => {
    const block = fromCompact(bullets(item(p('a')), item(p('b'))));
    expect(markdownSerializer.serializeBlock(block)).toBe('- a\n\n- b');
    expect(markdownSerializer.serializeBlock(fromCompact(p(' x ')))).toBe('x');
  });
});

describe('what the writer writes reads back', () => {
  // Documents the reader can give: written and read again, they are the same document.
  it.each<[string, CompactNode]>([
    ['escapes', doc(p('# a'), p('3. b'), p('- c *d* [e] `f` &amp; <http://g> \\h'), p('1)'))],
    ['hard breaks', doc(p('a', br, '- b', br, '| c', br, '===', br, ':-'))],
    ['tasks and glyphs', doc(bullets(item(p('☑ Done')), item(p('☐(x)')), item(p('☐: y'))), p('☐ top'))],
    [
      'wikilinks',
      doc(
        p(
          wiki('Project Plan', 'Project Plan.md'),
          ' ',
          wiki('project plan', 'Project Plan.md'),
          ' ',
          wiki('my page', 'my-page.md'),
          ' ',
          wiki('v1.2.md', 'v1.2.md'),
          ' ',
          wiki('b|c', 'a.md'),
          '(x)',
        ),
      ),
    ],
    ['links', doc(p(link('a', 'my%20file.md', 'say "hi" \\'), ' ', link('b', 'x(y'), ' ', link('c', '?a&amp;b')))],
    ['code spans', doc(p(marked('a`b', 'code'), ' ', marked(' c ', 'code'), ' ', marked('d', 'code', 'strikethrough')))],
    [
      'tables',
      doc([
        'table',
        row('table_header', ['a|b'], [marked('c|d', 'code')], [wiki('y', 'x.md')]),
        row('table_cell', ['\\|'], [], [link('l', 'u', 'p|q')]),
      ]),
    ],
    [
      'lists',
      doc(
        ['ordered_list', { order: 9 }, item(p('a')), item(p(), ['code_block', 'x'])],
        bullets(item(p()), item(p(), ['horizontal_rule'])),
      ),
    ],
    [
      'lists in a row',
      doc(
        bullets(item(p('a'))),
        bullets(item(p('b'))),
        bullets(item(p('c'), bullets(item(p('d'))), bullets(item(p('e'))))),
        ['ordered_list', item(p('f'))],
        ['ordered_list', item(p('g'))],
      ),
    ],
    ['headings', doc(['heading', 'C \\#'], ['heading', { level: 6 }, '1. x #'])],
    ['minimal escapes', doc(p('a*b_c [d] `e` ~f \\g 2 * 3 C:\\dir'), p('[a](b) [[c]] ~~d~~ `e`'), p('a\nb'), p('\ta'), p('___'))],
    [
      'emphasis delimiters',
      doc(
        p(
          marked('foo ', 'em'),
          marked('bar', { link: { href: '/url' } }, 'em'),
          ' ',
          marked('a', 'em'),
          marked('b', 'strong'),
          marked('c', 'em'),
          ' x',
          marked('y', 'em', 'strong'),
          'z',
          marked('a.', 'em'),
          marked('b', 'strong'),
        ),
      ),
    ],
    ['front matter and a rule', doc(['front_matter', 'a: 1'], ['horizontal_rule'], p('+++'))],
    ['a rule and "+++" at the start', doc(['horizontal_rule'], p('b'), ['horizontal_rule'])],
    [
      'references',
      doc(
        p(
          marked('x', { link: { href: '/x', reference: { label: 'A', form: 'full' } } }),
          ' ',
          marked('a', { link: { href: '/x', reference: { label: 'a', form: 'shortcut' } } }),
          '(b)',
          ['empty_link', { href: '/y' }],
        ),
        ['reference_definitions', '[a]: /x'],
      ),
    ],
    [
      'a wikilink inside a link',
      doc(
        p(
          link('see ', 'https://x.org'),
          marked('Notes', { link: { href: 'https://x.org' } }, { wikilink: { href: 'Notes.md' } }),
        ),
      ),
    ],
  ])('%s', (_name, compact) => {
    const written = write(compact);
    expect(toCompact(markdownParser.parse(written))).toEqual(compact);
  });
});
