// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { markdownParser } from '../../markdown';
import { documentCounts } from './counts';

describe('documentCounts', () => {
  it.each<[string, string, number, number]>([
    ['two paragraphs', 'one\n\ntwo', 2, 6],
    ['the empty document', '', 0, 0],
    ['marks inside a word', 'he**ll**o world', 2, 11],
    ['list items and a table', '- a b\n- c\n\n| x | y |\n| - | - |\n| z | w |', 7, 8],
    ['runs of white space', 'a   b\tc', 3, 7],
    ['characters in UTF-16 code units, a task glyph included', '- [ ] 😀', 2, 4],
    ['code counted as text', '```\nlet x = 1\n```', 4, 9],
  ])('%s', (_name, markdown, words, characters) => {
    expect(documentCounts(markdownParser.parse(markdown))).toEqual({ words, characters });
  });
});
