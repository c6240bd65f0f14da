// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { markdownParser } from './parser';
import { toCompact, type CompactMark, type CompactNode } from './testing/compactDocument';

const read = (text: string) => toCompact(markdownParser.parse(text));
const doc = (...blocks: CompactNode[]): CompactNode => ['doc', ...blocks];
const p = (...inline: CompactNode[]): CompactNode => ['paragraph', ...inline];
const bullets = (...items: CompactNode[][]): CompactNode => [
  'bullet_list',
  ...items.map((blocks): CompactNode => ['list_item', ...blocks]),
];
const marked = (text: string, ...marks: CompactMark[]): CompactNode => ({ text, marks });
const wiki = (text: string, href: string) => marked(text, { wikilink: { href } });

describe('reading Markdown', () => {
  it.each<[string, string, CompactNode]>([
    ['the empty text', '', doc(p())],
    ['a paragraph over several lines', 'one\ntwo\n  three', doc(p('one two three'))],
    ['CRLF line ends', 'one\r\ntwo\r\n\r\nthree', doc(p('one two'), p('three'))],
    ['entities, decoded', '&amp; &lt;x&gt; &#35; &copy;', doc(p('& <x> # ©'))],
    ['an HTML bold tag pair, as literal text', 'a <b>word</b>', doc(p('a <b>word</b>'))],
    ['setext and ATX headings', 'Title\n=====\n\n### Three ###', doc(['heading', 'Title'], ['heading', { level: 3 }, 'Three'])],
    ['a hard break', 'a  \nb\\\nc', doc(p('a', ['hard_break'], 'b', ['hard_break'], 'c'))],
    ['a thematic break', '***', doc(['horizontal_rule'])],
  ])('%s', (_name, text, expected) => {
    expect(read(text)).toEqual(expected);
  });

  describe('task markers', () => {
    it.each<[string, string, CompactNode]>([
      ['done, "-" bullet', '- [x] Done', doc(bullets([p('☑ Done')]))],
      ['done, "*" bullet and capital X', '* [X] Done', doc(bullets([p('☑ Done')]))],
      ['open', '- [ ] Later', doc(bullets([p('☐ Later')]))],
      ['open without a space inside or after', '- []Idea', doc(bullets([p('☐Idea')]))],
      ['white space inside the brackets', '- [  x ] a', doc(bullets([p('☑ a')]))],
      ['a marker alone', '- [x]', doc(bullets([p('☑')]))],
      ['a "+" bullet', '+ [x] a', doc(bullets([p('☑ a')]))],
      ['an ordered item', '3. [ ] a', doc(['ordered_list', { order: 3 }, ['list_item', p('☐ a')]])],
      ['a quoted item', '> - [x] a', doc(['blockquote', bullets([p('☑ a')])])],
      ['a nested item', '- a\n  - [x] b', doc(bullets([p('a'), bullets([p('☑ b')])]))],
      ['a marker later in the text', '- a [x] b', doc(bullets([p('a [x] b')]))],
      ['a marker in the second paragraph', '- a\n\n  [x] b', doc(bullets([p('a'), p('[x] b')]))],
      ['a marker that is a link', '- [x](u)', doc(bullets([p(marked('x', { link: { href: 'u' } }))]))],
      ['an escaped marker', '- \\[x] a', doc(bullets([p('[x] a')]))],
      ['a marker in a code span', '- `[x]` a', doc(bullets([p(marked('[x]', 'code'), ' a')]))],
      ['a marker outside any list', '[x] a', doc(p('[x] a'))],
      ['task lines in a fenced code block', '```\n- [x] a\n- [ ] b\n```', doc(['code_block', '- [x] a\n- [ ] b'])],
      ['task lines in an indented code block', '    - [ ] a', doc(['code_block', '- [ ] a'])],
      ['a task line in a list item’s code', '- ```\n  - [x] a\n  ```', doc(bullets([p(), ['code_block', '- [x] a']]))],
    ])('%s', (_name, text, expected) => {
      expect(read(text)).toEqual(expected);
    });
  });

  describe('wikilinks', () => {
    it.each<[string, string, CompactNode]>([
      ['a plain target gets .md', '[[Project Plan]]', doc(p(wiki('Project Plan', 'Project Plan.md')))],
      ['a target with a "." is kept', '[[notes/list.txt]]', doc(p(wiki('notes/list.txt', 'notes/list.txt')))],
      ['target and label are trimmed', '[[ plan | The Plan ]]', doc(p(wiki('The Plan', 'plan.md')))],
      ['a "." anywhere suppresses .md', '[[release 1.2 notes]]', doc(p(wiki('release 1.2 notes', 'release 1.2 notes')))],
      ['the first "|" splits', '[[a|b|c]]', doc(p(wiki('b|c', 'a.md')))],
      ['the label is verbatim', '[[a|*b* \\_c]]', doc(p(wiki('*b* \\_c', 'a.md')))],
      ['an empty wikilink leaves nothing', 'x [[]] y', doc(p('x  y'))],
      ['an empty label leaves nothing', '[[a|]]', doc(p())],
      ['no closing brackets: text', '[[open', doc(p('[[open'))],
      ['the first "]]" closes', '[[a]]]', doc(p(wiki('a', 'a.md'), ']'))],
      ['a line break inside reads as a space', '[[two\n  words]]', doc(p(wiki('two words', 'two words.md')))],
      ['at the end of a paragraph', 'see [[Notes]]', doc(p('see ', wiki('Notes', 'Notes.md')))],
      ['a normal link wins', '[[x]](u)', doc(p(marked('[x]', { link: { href: 'u' } })))],
      [
        'inside a link: both',
        '[see [[a]]](u)',
        doc(p(marked('see ', { link: { href: 'u' } }), marked('a', { link: { href: 'u' } }, { wikilink: { href: 'a.md' } }))),
      ],
      ['a link inside a link is still no link', '[see [a](v)](u)', doc(p('[see ', marked('a', { link: { href: 'v' } }), '](u)'))],
      ['a script target stays text', '[[javascript:alert(1).x]]', doc(p('[[javascript:alert(1).x]]'))],
      [
        'in a table cell with an escaped bar',
        '| [[a\\|b]] |\n| --- |',
        doc(['table', ['table_row', ['table_header', wiki('b', 'a.md')]]]),
      ],
    ])('%s', (_name, text, expected) => {
      expect(read(text)).toEqual(expected);
    });
  });

  describe('table embeds', () => {
    it.each<[string, string, CompactNode]>([
      [
        'a JSON table',
        '```json-table\npath: data/users.json\ncolumns: name, email\nsearch: true\n```',
        doc(['json_table_embed', { path: 'data/users.json', columns: 'name, email', search: true }]),
      ],
      ['search only for "true"', '```json-table\npath: a.json\nsearch: yes\n```', doc(['json_table_embed', { path: 'a.json' }])],
      [
        'keys are case-sensitive',
        '```json-table\npath: a.json\nSearch: true\n```',
        doc(['json_table_embed', { path: 'a.json' }]),
      ],
      [
        'the last key line wins, other lines are ignored',
        '```json-table\npath: a.json\n# note\npath:  b.json  \n```',
        doc(['json_table_embed', { path: 'b.json' }]),
      ],
      ['empty columns are none', '```json-table\npath: a.json\ncolumns:  \n```', doc(['json_table_embed', { path: 'a.json' }])],
      ['no keys at all', '```json-table\n```', doc(['json_table_embed'])],
      [
        'white space around the info text',
        '``` sql-table \npath: db.sqlite\nquery: SELECT * FROM t\ncolumns: A, B\n```',
        doc(['sql_table_embed', { path: 'db.sqlite', query: 'SELECT * FROM t', columns: 'A, B' }]),
      ],
      [
        'more info text: a code block',
        '```json-table extra\npath: a.json\n```',
        doc(['code_block', { params: 'json-table extra' }, 'path: a.json']),
      ],
      ['a tilde fence', '~~~json-table\npath: a.json\n~~~', doc(['json_table_embed', { path: 'a.json' }])],
    ])('%s', (_name, text, expected) => {
      expect(read(text)).toEqual(expected);
    });
  });

  describe('blocks', () => {
    it.each<[string, string, CompactNode]>([
      [
        'fence params as written',
        '```js\nx\n```\n\n~~~ py \ny\n~~~',
        doc(['code_block', { params: 'js' }, 'x'], ['code_block', { params: ' py ' }, 'y']),
      ],
      ['an unclosed fence runs to the end', '```\na\n\nb', doc(['code_block', 'a\n\nb'])],
      ['an ordered list from 7', '7. a\n8. b', doc(['ordered_list', { order: 7 }, ['list_item', p('a')], ['list_item', p('b')]])],
      ['an ordered list from 0', '0. a', doc(['ordered_list', { order: 0 }, ['list_item', p('a')]])],
      ['an empty list item', '-', doc(bullets([p()]))],
      ['an empty block quote', '>', doc(['blockquote', p()])],
      [
        'table alignments',
        '| a | b | c | d |\n| :---: | ---: | :--- | --- |\n| 1 | 2 | 3 | 4 |',
        doc([
          'table',
          [
            'table_row',
            ['table_header', { align: 'center' }, 'a'],
            ['table_header', { align: 'right' }, 'b'],
            ['table_header', { align: 'left' }, 'c'],
            ['table_header', 'd'],
          ],
          [
            'table_row',
            ['table_cell', { align: 'center' }, '1'],
            ['table_cell', { align: 'right' }, '2'],
            ['table_cell', { align: 'left' }, '3'],
            ['table_cell', '4'],
          ],
        ]),
      ],
      [
        'a table row short of cells is filled',
        '| a | b |\n| --- | --- |\n| 1 |',
        doc([
          'table',
          ['table_row', ['table_header', 'a'], ['table_header', 'b']],
          ['table_row', ['table_cell', '1'], ['table_cell']],
        ]),
      ],
    ])('%s', (_name, text, expected) => {
      expect(read(text)).toEqual(expected);
    });
  });

  describe('links and images', () => {
    it.each<[string, string, CompactNode]>([
      ['a link with a title', '[a](http://x.org/ "T")', doc(p(marked('a', { link: { href: 'http://x.org/', title: 'T' } })))],
      ['a destination is normalised', '[a](<my file.md>)', doc(p(marked('a', { link: { href: 'my%20file.md' } })))],
      ['a link without text', '[](#top "T")', doc(p(['empty_link', { href: '#top', title: 'T' }]))],
      [
        'marks nested in marks of their kind, once',
        '*a *b* c* **d __e__**',
        doc(p(marked('a b c', 'em'), ' ', marked('d e', 'strong'))),
      ],
      ['an autolink', '<http://x.org>', doc(p(marked('http://x.org', { link: { href: 'http://x.org' } })))],
      ['a bare address is text', 'http://x.org', doc(p('http://x.org'))],
      ['a script link is literal text', '[x](javascript:alert(1))', doc(p('[x](javascript:alert(1))'))],
      ['a file link is literal text', '[x](file:///etc/passwd)', doc(p('[x](file:///etc/passwd)'))],
      ['an HTML data image is literal text', '![x](data:text/html;base64,AA)', doc(p('![x](data:text/html;base64,AA)'))],
      [
        'a PNG data image is an image',
        '![x](data:image/png;base64,AA)',
        doc(p(['image', { src: 'data:image/png;base64,AA', alt: 'x' }])),
      ],
      ['an image with a title', '![a b](p.png "T")', doc(p(['image', { src: 'p.png', alt: 'a b', title: 'T' }]))],
      ['an image without a description', '![](p.png)', doc(p(['image', { src: 'p.png' }]))],
      [
        'an image description keeps its text, not its markup',
        '![a *b* `c` \\*d &amp; e](p.png)',
        doc(p(['image', { src: 'p.png', alt: 'a b c *d & e' }])),
      ],
      [
        'marks',
        '*a* **b** ~~c~~ `d`',
        doc(p(marked('a', 'em'), ' ', marked('b', 'strong'), ' ', marked('c', 'strikethrough'), ' ', marked('d', 'code'))),
      ],
    ])('%s', (_name, text, expected) => {
      expect(read(text)).toEqual(expected);
    });
  });
});

describe('reading what the editor cannot show', () => {
  const ref = (label: string, form: string) => ({ label, form });
  it.each<[string, string, CompactNode]>([
    [
      'YAML front matter',
      '---\ntitle: Hello\ntags: [a, b]\n---\n# Hi',
      doc(['front_matter', 'title: Hello\ntags: [a, b]'], ['heading', 'Hi']),
    ],
    ['TOML front matter', '+++\ntitle = "x"\n+++', doc(['front_matter', { open: '+++', close: '+++' }, 'title = "x"'], p())],
    [
      'front matter closed by "..." and fences with trailing spaces',
      '--- \na: 1\n...',
      doc(['front_matter', { open: '--- ', close: '...' }, 'a: 1'], p()),
    ],
    ['empty front matter', '---\n---\ntext', doc(['front_matter'], p('text'))],
    ['an unclosed fence: a rule and text', '---\ntitle: x', doc(['horizontal_rule'], p('title: x'))],
    ['a fence with more on its line: a rule', '--- x\na\n---', doc(['heading', { level: 2 }, '--- x a'])],
    ['front matter only at the very start', '\n---\na\n---', doc(['horizontal_rule'], ['heading', { level: 2 }, 'a'])],
    [
      'a quoted fence is no front matter',
      '> ---\n> a\n> ---',
      doc(['blockquote', ['horizontal_rule'], ['heading', { level: 2 }, 'a']]),
    ],
    [
      'a definition no link uses, as written',
      'Text\n\n[site]: https://example.com/ "Site"',
      doc(p('Text'), ['reference_definitions', '[site]: https://example.com/ "Site"']),
    ],
    ['definitions on consecutive lines, one block', '[a]: /x\n[b]:\n  /y', doc(['reference_definitions', '[a]: /x\n[b]:\n  /y'])],
    [
      'definitions apart, blocks apart',
      '[a]: /x\n\n[b]: /y',
      doc(['reference_definitions', '[a]: /x'], ['reference_definitions', '[b]: /y']),
    ],
    [
      'a definition in a quote',
      '> [a]: /x\n> [a]',
      doc([
        'blockquote',
        ['reference_definitions', '[a]: /x'],
        p(marked('a', { link: { href: '/x', reference: ref('a', 'shortcut') } })),
      ]),
    ],
    ['an unsafe definition is text', '[a]: javascript:x', doc(p('[a]: javascript:x'))],
    [
      'the three reference forms',
      '[one][A] [a][] [A]\n\n[a]: /x "T"',
      doc(
        p(
          marked('one', { link: { href: '/x', title: 'T', reference: ref('A', 'full') } }),
          ' ',
          marked('a', { link: { href: '/x', title: 'T', reference: ref('a', 'collapsed') } }),
          ' ',
          marked('A', { link: { href: '/x', title: 'T', reference: ref('A', 'shortcut') } }),
        ),
        ['reference_definitions', '[a]: /x "T"'],
      ),
    ],
    [
      'an image from a reference',
      '![pic][p]\n\n[p]: p.png',
      doc(p(['image', { src: 'p.png', alt: 'pic', reference: ref('p', 'full') }]), ['reference_definitions', '[p]: p.png']),
    ],
  ])('%s', (_name, text, expected) => {
    expect(read(text)).toEqual(expected);
  });
});
