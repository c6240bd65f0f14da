// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EditorState, TextSelection, type Command } from 'prosemirror-state';
import { markdownParser, markdownSchema, markdownSerializer } from '../../markdown';
import { applyLink, documentHeadings, isApplicableUrl, linkTarget, removeLink } from './linkEdit';
import { linkKind, raisedHref } from './links';
import { toggleTaskAt } from './taskToggle';
import { blockState, headingCommand, markActive, taskListCommand, wrapCommand } from './toolbarCommands';

// A state whose selection is marked in the Markdown by "|" (a cursor) or by two "|" (a range).
function stateWith(marked: string): EditorState {
  const doc = markdownParser.parse(marked.replace(/\|/g, ''));
  const positions: number[] = [];
  let seen = 0;
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const text = node.text ?? '';
    for (let i = 0; i <= text.length; i++) {
      const plainOffset = seen + i;
      for (const at of markerOffsets(marked)) if (at === plainOffset && !positions.includes(pos + i)) positions.push(pos + i);
    }
    seen += text.length;
    return false;
  });
  const [anchor, head = anchor] = positions;
  return EditorState.create({ doc, selection: TextSelection.create(doc, anchor, head) });
}

// Offsets of the "|" markers in the document's plain text (Markdown syntax does not count).
function markerOffsets(marked: string): number[] {
  const plain = markdownParser.parse(marked.replace(/\|/g, '\u0001')).textContent;
  const offsets: number[] = [];
  let removed = 0;
  for (let i = 0; i < plain.length; i++) if (plain[i] === '\u0001') offsets.push(i - removed++);
  return offsets;
}

function runCommand(marked: string, command: Command): string {
  let state = stateWith(marked);
  command(state, (tr) => (state = state.apply(tr)));
  return markdownSerializer.serialize(state.doc);
}

describe('task toggling', () => {
  it.each<[string, string, number, string | null]>([
    ['on the checkbox of an open task', '- [ ] Buy milk', 0, '- [x] Buy milk'],
    ['on the glyph of a done task', '- [x] Done', 1, '- [ ] Done'],
    ['in the middle of the text: no toggle', '- [ ] Buy milk', 4, null],
    ['a paragraph without a glyph', '- Buy milk', 0, null],
    ['a glyph that does not begin its paragraph', 'a \u2610 b', 2, null],
  ])('%s', (_name, markdown, offset, expected) => {
    const state = EditorState.create({ doc: markdownParser.parse(markdown) });
    let start = -1;
    state.doc.descendants((node, pos) => {
      if (start < 0 && node.type.name === 'paragraph') start = pos + 1;
      return start < 0;
    });
    const tr = toggleTaskAt(state, start + offset);
    expect(tr && markdownSerializer.serialize(tr.doc)).toBe(expected);
  });

  it('writes the toggled glyph as plain text', () => {
    const state = EditorState.create({ doc: markdownParser.parse('- **\u2610 bold task**') });
    const tr = toggleTaskAt(state, 3)!;
    expect(tr.doc.firstChild!.firstChild!.firstChild!.firstChild!.marks).toEqual([]);
  });
});

describe('toolbar active states', () => {
  const strong = markdownSchema.marks.strong;
  it.each<[string, string, boolean]>([
    ['a cursor inside a bold word', 'a **bo|ld** b', true],
    ['a cursor in plain text', 'a| **bold** b', false],
    ['a cursor at the edge of a bold word', 'a **|bold** b', false],
    ['a selection reaching into a bold word', 'a| **bo|ld** b', true],
  ])('%s', (_name, marked, active) => {
    expect(markActive(stateWith(marked), strong)).toBe(active);
  });

  it.each<[string, string, ReturnType<typeof blockState>]>([
    ['a level-2 heading', '## He|ading', { type: 'heading', level: 2 }],
    ['a bullet item in a quote: the innermost wins', '> - it|em', { type: 'bullet_list' }],
    ['a quote around a paragraph', '> qu|ote', { type: 'blockquote' }],
    ['an ordered item', '1. it|em', { type: 'ordered_list' }],
    ['a plain paragraph', 'pl|ain', null],
  ])('block state of %s', (_name, marked, expected) => {
    expect(blockState(stateWith(marked))).toEqual(expected);
  });
});

describe('toolbar commands', () => {
  const { bullet_list: bulletList } = markdownSchema.nodes;
  it.each<[string, string, Command, string]>([
    ['"Heading 2" on a level-2 heading makes a paragraph', '## Se|tup', headingCommand(markdownSchema, 2), 'Setup'],
    ['"Heading 2" on a level-1 heading makes level 2', '# Se|tup', headingCommand(markdownSchema, 2), '## Setup'],
    ['"Bullet List" outside a list wraps the block', 'it|em', wrapCommand(bulletList), '- item'],
    ['"Bullet List" inside a bullet list lifts the item out', '- it|em', wrapCommand(bulletList), 'item'],
    ['"Task List" on a paragraph makes a task item', 'Bu|y milk', taskListCommand, '- [ ] Buy milk'],
    ['"Task List" on a list item adds the marker', '- Bu|y milk', taskListCommand, '- [ ] Buy milk'],
    ['"Task List" on an ordered item adds the marker', '3. Bu|y milk', taskListCommand, '3. [ ] Buy milk'],
    ['"Task List" on a heading makes a task item of its text', '## Bu|y milk', taskListCommand, '- [ ] Buy milk'],
    ['"Task List" on a quoted paragraph', '> Bu|y milk', taskListCommand, '> - [ ] Buy milk'],
    ['"Task List" on a task leaves it', '- [x] Bu|y milk', taskListCommand, '- [x] Buy milk'],
    ['"Task List" on bold text inserts the marker outside the mark', '**Bu|y** milk', taskListCommand, '- [ ] **Buy** milk'],
  ])('%s', (_name, marked, command, expected) => {
    expect(runCommand(marked, command)).toBe(expected);
  });

  it('"Task List" reads back as a task item', () => {
    const written = runCommand('Bu|y milk', taskListCommand);
    expect(markdownParser.parse(written).firstChild!.firstChild!.textContent).toBe('\u2610 Buy milk');
  });
});

describe('link dialog', () => {
  it('lists the headings with their ids, leaving out those without one', () => {
    const doc = markdownParser.parse('# Getting Started\n\ntext\n\n### Über\n\n## !!!\n\n> ## Quoted *Heading*');
    expect(documentHeadings(doc)).toEqual([
      { id: 'getting-started', text: 'Getting Started', level: 1 },
      { id: 'ber', text: 'Über', level: 3 },
      { id: 'quoted-heading', text: 'Quoted Heading', level: 2 },
    ]);
  });

  it.each<[string, string, string, string | null]>([
    ['a selection inside a link to #setup', 'see [the se|tu|p](#setup) now', 'tu', '#setup'],
    ['a plain cursor inside a link: the whole link', 'see [the se|tup](#setup) now', 'the setup', '#setup'],
    ['a cursor at the edge of a link: no link', 'see |[the setup](#setup) now', '', null],
    ['a selection over plain text', 'se|e th|e', 'e th', null],
    ['a selection across blocks joins them with a space', 'o|ne\n\ntw|o', 'ne tw', null],
  ])('targets %s', (_name, marked, text, href) => {
    const target = linkTarget(stateWith(marked));
    expect(target.text).toBe(text);
    expect(target.link?.attrs.href ?? null).toBe(href);
  });

  it.each<[string, string, string, string, string]>([
    ['the same text: the mark over the selection', 'a |word| b', 'word', 'https://x.org', 'a [word](https://x.org) b'],
    ['another text replaces the selection', 'a |word| b', 'other', 'https://x.org', 'a [other](https://x.org) b'],
    ['a cursor and a link text: the text inserted as a link', 'a | b', 'new', '#setup', 'a [new](#setup) b'],
    [
      'a cursor inside a link: the whole link changes its address',
      'see [the se|tup](#setup)',
      'the setup',
      '#other',
      'see [the setup](#other)',
    ],
    ['a cursor inside a link with a new text', 'see [the se|tup](#setup)!', 'Setup', '#setup', 'see [Setup](#setup)!'],
  ])('applies: %s', (_name, marked, linkText, url, expected) => {
    const state = stateWith(marked);
    const tr = applyLink(state, linkTarget(state), linkText, url)!;
    expect(markdownSerializer.serialize(tr.doc)).toBe(expected);
  });

  it.each<[string, string, string]>([
    ['a cursor inside a link removes the whole link', 'see [the se|tup](#setup) now', 'see the setup now'],
    ['a selection removes the links within it', '|[a](x) and [b](y)|', 'a and b'],
  ])('removes: %s', (_name, marked, expected) => {
    const state = stateWith(marked);
    expect(markdownSerializer.serialize(removeLink(state, linkTarget(state)).doc)).toBe(expected);
  });

  it.each<[string, boolean]>([
    ['https://example.org', true],
    ['#setup', true],
    ['notes/a.md', true],
    ['', false],
    ['javascript:alert(1)', false],
    [' JavaScript:alert(1)', false],
    ['java\tscript:alert(1)', false],
    ['vbscript:x', false],
    ['file:///etc/passwd', false],
    ['data:text/html,<b>x</b>', false],
    ['data:image/png;base64,AAAA', true],
  ])('Apply is possible for %j: %s', (url, allowed) => {
    expect(isApplicableUrl(url)).toBe(allowed);
    const state = stateWith('a |word| b');
    expect(applyLink(state, linkTarget(state), 'word', url) !== null).toBe(allowed);
  });
});

describe('clicked links', () => {
  it.each<[string, boolean, string, string]>([
    ['#setup', false, '#setup', 'anchor'],
    ['https://example.org/a%20b', false, 'https://example.org/a%20b', 'external'],
    ['http://localhost:8080', false, 'http://localhost:8080', 'external'],
    ['my%20notes.md', false, 'my notes.md', 'file'],
    ['100%25%20done.md', false, '100% done.md', 'file'],
    ['bad%zzescape.md', false, 'bad%zzescape.md', 'file'],
    ['mailto:someone', false, 'mailto:someone', 'file'],
    ['Notes.md', true, 'Notes.md', 'file'],
    ['a%20b.md', true, 'a%20b.md', 'file'],
  ])('%s (wikilink %s) raises %s as %s', (href, wikilink, raised, kind) => {
    expect(raisedHref(href, wikilink)).toBe(raised);
    expect(linkKind(href)).toBe(kind);
  });

  it('decodes the address the reader stores for a name with spaces', () => {
    const doc = markdownParser.parse('[x](<my notes.md>)');
    const href = doc.firstChild!.firstChild!.marks[0].attrs.href as string;
    expect(href).toBe('my%20notes.md');
    expect(raisedHref(href, false)).toBe('my notes.md');
  });
});
