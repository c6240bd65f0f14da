import { DOMParser, DOMSerializer, type Node } from 'prosemirror-model';
import { describe, expect, it } from 'vitest';
import { markdownSchema } from './schema';
import { fromCompact, toCompact, type CompactMark, type CompactNode } from './testing/compactDocument';

const readHtml = (html: string) => {
  const container = document.createElement('div');
  container.innerHTML = html;
  return toCompact(DOMParser.fromSchema(markdownSchema).parse(container));
};
const drawn = (node: Node) => {
  const container = document.createElement('div');
  container.appendChild(DOMSerializer.fromSchema(markdownSchema).serializeFragment(node.content));
  return container.innerHTML;
};
const doc = (...blocks: CompactNode[]): CompactNode => ['doc', ...blocks];
const p = (...inline: CompactNode[]): CompactNode => ['paragraph', ...inline];
const marked = (text: string, ...marks: CompactMark[]): CompactNode => ({ text, marks });

describe('the schema', () => {
  it('keeps its node and mark types in order', () => {
    expect(Object.keys(markdownSchema.nodes)).toEqual([
      'doc',
      'paragraph',
      'blockquote',
      'horizontal_rule',
      'heading',
      'code_block',
      'text',
      'image',
      'hard_break',
      'ordered_list',
      'bullet_list',
      'list_item',
      'checkbox',
      'table',
      'table_row',
      'table_cell',
      'table_header',
      'json_table_embed',
      'sql_table_embed',
      'front_matter',
      'reference_definitions',
      'empty_link',
    ]);
    expect(Object.keys(markdownSchema.marks)).toEqual(['link', 'em', 'strong', 'code', 'strikethrough', 'wikilink']);
    expect(markdownSchema.marks.link.spec.inclusive).toBe(false);
    expect(markdownSchema.marks.wikilink.spec.inclusive).toBe(false);
    expect(['table', 'table_row', 'table_cell', 'table_header'].map((name) => markdownSchema.nodes[name].spec.tableRole)).toEqual(
      ['table', 'row', 'cell', 'header_cell'],
    );
    expect(['table', 'table_cell', 'table_header'].map((name) => markdownSchema.nodes[name].spec.isolating)).toEqual([
      true,
      true,
      true,
    ]);
  });

  it('fills a list item that does not begin with a paragraph', () => {
    const list = markdownSchema.nodes.list_item.createAndFill(null, [markdownSchema.nodes.code_block.create()]);
    expect(list && toCompact(list)).toEqual(['list_item', ['paragraph'], ['code_block']]);
  });

  it('drops attributes a node type does not declare', () => {
    expect(toCompact(markdownSchema.nodes.paragraph.create({ align: 'left' }))).toEqual(['paragraph']);
  });
});

describe('drawing HTML', () => {
  it.each<[string, CompactNode, string]>([
    [
      'a heading with its anchor id',
      doc(['heading', { level: 2 }, 'Getting ', marked('Started', 'em')]),
      '<h2 id="getting-started" class="heading-anchor">Getting <em>Started</em></h2>',
    ],
    ['a heading without an id', doc(['heading', '!!!']), '<h1 id="" class="heading-anchor">!!!</h1>'],
    ['a code block', doc(['code_block', { params: 'js' }, 'x']), '<pre><code>x</code></pre>'],
    [
      'an ordered list from 1 and from 3',
      doc(['ordered_list', ['list_item', p('a')]], ['ordered_list', { order: 3 }, ['list_item', p('b')]]),
      '<ol><li><p>a</p></li></ol><ol start="3"><li><p>b</p></li></ol>',
    ],
    [
      'a table',
      doc(['table', ['table_row', ['table_header', { align: 'center' }, 'a'], ['table_cell', 'b']]]),
      '<table class="markdown-table"><tbody><tr><th style="text-align: center;">a</th><td>b</td></tr></tbody></table>',
    ],
    [
      'checkboxes',
      doc(p(['checkbox', { checked: true }], ['checkbox'])),
      '<p><input type="checkbox" class="task-checkbox" checked="checked"><input type="checkbox" class="task-checkbox"></p>',
    ],
    [
      'links and wikilinks',
      doc(p(marked('a', { link: { href: 'u', title: 'T' } }), marked('b', { wikilink: { href: 'b.md' } }))),
      '<p><a href="u" title="T">a</a><a href="b.md" data-wikilink="true" class="wikilink">b</a></p>',
    ],
    [
      'marks, nested in schema order',
      doc(p(marked('a', 'em', 'strong', 'code', 'strikethrough'))),
      '<p><em><strong><code><s>a</s></code></strong></em></p>',
    ],
    ['an image', doc(p(['image', { src: 'a.png', alt: 'A', title: 'T' }])), '<p><img src="a.png" alt="A" title="T"></p>'],
    [
      'a JSON-table embed',
      doc(['json_table_embed', { path: 'data/u.json', search: true }]),
      '<div data-json-table-embed="true" data-path="data/u.json" data-columns="" data-search="true" class="json-table-embed-placeholder" contenteditable="false"><div class="embed-preview"><span class="embed-icon">\u{1F4CA}</span><span class="embed-label">JSON Table: </span><span class="embed-path">data/u.json</span></div></div>',
    ],
    [
      'an SQL-table embed',
      doc(['sql_table_embed', { path: 'db.sqlite', query: 'SELECT 1', columns: 'A' }]),
      '<div data-sql-table-embed="true" data-path="db.sqlite" data-query="SELECT 1" data-columns="A" class="sql-table-embed-placeholder" contenteditable="false"><div class="embed-preview"><span class="embed-icon">\u{1F5C3}\u{FE0F}</span><span class="embed-label">SQL Query: </span><span class="embed-path">db.sqlite</span></div></div>',
    ],
  ])('%s', (_name, compact, html) => {
    expect(drawn(fromCompact(compact))).toBe(html);
  });

  it.each<[string, CompactNode]>([
    [
      'embeds',
      doc(
        ['json_table_embed', { path: 'a.json', columns: 'x, y', search: true }],
        ['sql_table_embed', { path: 'b.db', query: 'SELECT *', columns: 'A' }],
        ['json_table_embed'],
      ),
    ],
    [
      'headings, lists and tables',
      doc(
        ['heading', { level: 3 }, 'h'],
        ['ordered_list', { order: 4 }, ['list_item', p('a')]],
        ['table', ['table_row', ['table_header', { align: 'right' }, 'x']]],
      ),
    ],
    [
      'inline nodes and marks',
      doc(
        p(
          marked('a', { link: { href: 'u', title: 'T' } }, 'strong'),
          ['image', { src: 'i.png', alt: 'I' }],
          ['hard_break'],
          ['checkbox', { checked: true }],
          marked('c', 'code'),
          marked('s', 'strikethrough'),
        ),
      ),
    ],
  ])('%s read back from their HTML unchanged', (_name, compact) => {
    expect(readHtml(drawn(fromCompact(compact)))).toEqual(compact);
  });
});

describe('reading pasted HTML', () => {
  it.each<[string, string, CompactNode]>([
    [
      'a b of normal weight is not bold',
      '<p><b style="font-weight: normal">a</b> <b>b</b></p>',
      doc(p('a ', marked('b', 'strong'))),
    ],
    [
      'bold spans',
      '<p><span style="font-weight: bold">a</span><span style="font-weight: 700">b</span><span style="font-weight: 300">c</span></p>',
      doc(p(marked('ab', 'strong'), 'c')),
    ],
    [
      'weight 400 inside bold',
      '<p><strong>a<span style="font-weight: 400">b</span></strong></p>',
      doc(p(marked('a', 'strong'), 'b')),
    ],
    [
      'italics',
      '<p><i>a</i><em>b</em><span style="font-style: italic">c</span><em><span style="font-style: normal">d</span></em></p>',
      doc(p(marked('abc', 'em'), 'd')),
    ],
    [
      'strikethrough',
      '<p><s>a</s><del>b</del><span style="text-decoration: line-through">c</span></p>',
      doc(p(marked('abc', 'strikethrough'))),
    ],
    [
      'an anchor with an address and data-wikilink is a link',
      '<p><a href="x.md" data-wikilink="true">x</a></p>',
      doc(p(marked('x', { link: { href: 'x.md' } }))),
    ],
    ['a wikilink anchor without an address is text', '<p><a data-wikilink="true">x</a></p>', doc(p('x'))],
    [
      'a script link is text',
      '<p><a href="javascript:alert(1)">a</a> <a href=" JavaScript:x">b</a> <a href="java&#9;script:x">c</a></p>',
      doc(p('a b c')),
    ],
    [
      'file and HTML data links are text',
      '<p><a href="file:///etc/passwd">a</a><a href="data:text/html,x">b</a></p>',
      doc(p('ab')),
    ],
    ['a script wikilink is text', '<p><a data-wikilink="true" href="vbscript:x">a</a></p>', doc(p('a'))],
    [
      'an image with a script or HTML source is left out',
      '<p>a<img src="javascript:x"><img src="data:text/html,x">b</p>',
      doc(p('ab')),
    ],
    [
      'an image with a PNG data source',
      '<p><img src="data:image/png;base64,AA" alt="x"></p>',
      doc(p(['image', { src: 'data:image/png;base64,AA', alt: 'x' }])),
    ],
    ['an ordered list from 3', '<ol start="3"><li>a</li></ol>', doc(['ordered_list', { order: 3 }, ['list_item', p('a')]])],
    ['styled text in pre loses its marks', '<pre><b>bold</b>\n  <i>kept</i></pre>', doc(['code_block', 'bold\n  kept'])],
    [
      'checkboxes',
      '<p><input type="checkbox" checked><input type="checkbox"></p>',
      doc(p(['checkbox', { checked: true }], ['checkbox'])),
    ],
    [
      'a list item of a task list',
      '<ul><li><input type="checkbox"> a</li></ul>',
      doc(['bullet_list', ['list_item', p(['checkbox'], ' a')]]),
    ],
    [
      'cells with alignment',
      '<table><thead><tr><th style="text-align: right">a</th></tr></thead><tbody><tr><td>b</td></tr></tbody></table>',
      doc(['table', ['table_row', ['table_header', { align: 'right' }, 'a']], ['table_row', ['table_cell', 'b']]]),
    ],
    ['an embed placeholder without its attributes', '<div data-sql-table-embed="true"></div>', doc(['sql_table_embed'])],
    ['heading levels', '<h4>a</h4><h6>b</h6>', doc(['heading', { level: 4 }, 'a'], ['heading', { level: 6 }, 'b'])],
  ])('%s', (_name, html, expected) => {
    expect(readHtml(html)).toEqual(expected);
  });
});
