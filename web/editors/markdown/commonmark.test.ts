// @vitest-environment node
import { createRequire } from 'node:module';
import type Token from 'markdown-it/lib/token.mjs';
import { describe, expect, it } from 'vitest';
import { markdownParser } from './parser';
import { createTokenizer } from './reader/tokenizer';
import { markdownSerializer } from './serializer';

// Every CommonMark example (the commonmark-spec package) is read and written; the written text, rendered
// as HTML, must mean what the example means. Both texts are rendered by the reader's own
// tokenizer, without the two rules that fit what was read to the model (so that what the model
// drops shows), and with what the model holds by design taken as equal: a soft line break is a
// space, every list is loose. Front matter is rendered so that a change to it shows.

interface Example {
  markdown: string;
  section: string;
  number: number;
}
const { tests } = createRequire(import.meta.url)('commonmark-spec') as { tests: Example[] };

const renderer = createTokenizer();
renderer.core.ruler.disable(['nested_marks', 'empty_links']);
const { escapeHtml } = renderer.utils;
const rules = renderer.renderer.rules;
rules.softbreak = () => ' ';
rules.front_matter = (tokens, i) => `<pre data-front-matter>${escapeHtml(tokens[i].content)}</pre>\n`;
rules.reference_definitions = () => '';
// markdown-it leaves escaped characters out of an image's alternative text; the reader keeps them.
const altText = (tokens: Token[]): string =>
  tokens
    .map((token) =>
      token.type === 'image'
        ? altText(token.children ?? [])
        : /^(text|text_special|code_inline)$/.test(token.type)
          ? token.content
          : '',
    )
    .join('');
rules.image = (tokens, i) => {
  const title = tokens[i].attrGet('title');
  return `<img src="${escapeHtml(tokens[i].attrGet('src') ?? '')}" alt="${escapeHtml(altText(tokens[i].children ?? []))}"${title ? ` title="${escapeHtml(title)}"` : ''}>`;
};

function render(markdown: string): string {
  const env = {};
  const tokens = renderer.parse(markdown, env);
  for (const token of tokens) if (token.type === 'paragraph_open' || token.type === 'paragraph_close') token.hidden = false;
  return renderer.renderer.render(tokens, renderer.options, env);
}

// The examples whose meaning the document model cannot hold, and why.
const NESTED_EMPHASIS = 'emphasis inside emphasis of its kind: a text carries a mark once';
const CANNOT_KEEP: Record<number, string> = {
  369: NESTED_EMPHASIS, // *(*foo*)*
  373: NESTED_EMPHASIS, // _(_foo_)_
  389: NESTED_EMPHASIS, // __foo, __bar__, baz__
  407: NESTED_EMPHASIS, // _foo _bar_ baz_
  408: NESTED_EMPHASIS, // __foo_ bar_
  409: NESTED_EMPHASIS, // *foo *bar**
  417: NESTED_EMPHASIS, // foo******bar*********baz
  418: NESTED_EMPHASIS, // *foo **bar *baz* bim** bop*
  419: NESTED_EMPHASIS, // *foo [*bar*](/url)*
  425: NESTED_EMPHASIS, // __foo __bar__ baz__
  426: NESTED_EMPHASIS, // ____foo__ bar__
  427: NESTED_EMPHASIS, // **foo **bar****
  432: NESTED_EMPHASIS, // **foo *bar **baz**\nbim* bop**
  461: NESTED_EMPHASIS, // *_foo_*
  463: NESTED_EMPHASIS, // _*foo*_
  464: NESTED_EMPHASIS, // ****foo****
  465: NESTED_EMPHASIS, // ____foo____
  466: NESTED_EMPHASIS, // ******foo******
  468: NESTED_EMPHASIS, // _____foo_____
};
const FLOOR = 633;

describe('the CommonMark examples', () => {
  const outcomes = tests.map((example) => {
    const written = markdownSerializer.serialize(markdownParser.parse(example.markdown));
    return { ...example, written, kept: render(written) === render(example.markdown) };
  });

  it(`keep their meaning through a read and a write, at least ${FLOOR} of ${tests.length}`, () => {
    const kept = outcomes.filter((outcome) => outcome.kept).length;
    expect(kept).toBeGreaterThanOrEqual(FLOOR);
  });

  it('change only where the document model cannot hold them', () => {
    const changed = outcomes.filter((outcome) => !outcome.kept);
    const unexplained = changed.filter(({ number }) => !(number in CANNOT_KEEP));
    expect(unexplained.map(({ number, section, markdown, written }) => ({ number, section, markdown, written }))).toEqual([]);
    // An example listed here that is kept now comes off the list.
    expect(changed.map(({ number }) => number)).toEqual(Object.keys(CANNOT_KEEP).map(Number));
  });

  it('write texts that are stable: written again, they stay as they are', () => {
    const unstable = outcomes.filter(({ written }) => markdownSerializer.serialize(markdownParser.parse(written)) !== written);
    expect(unstable.map(({ number, written }) => ({ number, written }))).toEqual([]);
  });
});
