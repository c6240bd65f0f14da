import { describe, expect, it } from 'vitest';
import { shellQuote, shellQuotePath } from './shellQuote';

describe('shell words', () => {
  it.each([
    { text: 'src/a.ts', word: `'src/a.ts'`, path: `'src/a.ts'` },
    { text: `it's`, word: `'it'\\''s'`, path: `'it'\\''s'` },
    { text: `''`, word: `''\\'''\\'''`, path: `''\\'''\\'''` },
    { text: '', word: `''`, path: `''` },
    { text: 'my notes.md', word: `'my notes.md'`, path: `'my notes.md'` },
    { text: '-x', word: `'-x'`, path: `'./-x'` },
    { text: '+x', word: `'+x'`, path: `'./+x'` },
    { text: '+!rm -rf ~', word: `'+!rm -rf ~'`, path: `'./+!rm -rf ~'` },
    { text: 'a-b/+c', word: `'a-b/+c'`, path: `'a-b/+c'` },
    { text: 'line\nbreak', word: `'line\nbreak'`, path: `'line\nbreak'` },
    { text: '$(id) `id` \\ "x"', word: `'$(id) \`id\` \\ "x"'`, path: `'$(id) \`id\` \\ "x"'` },
  ])('$text', ({ text, word, path }) => {
    expect(shellQuote(text)).toBe(word);
    expect(shellQuotePath(text)).toBe(path);
  });
});
