import { describe, expect, it } from 'vitest';
import { GitIgnoreMatcher } from '../../../workspace/import/gitignoreMatcher';

const cases: [name: string, gitignore: string, path: string, ignored: boolean][] = [
  ['a bare name at the top', 'tmp', 'tmp', true],
  ['a bare name at any depth', 'tmp', 'src/deep/tmp', true],
  ['a bare name as a directory', 'tmp', 'src/tmp/file.txt', true],
  ['not a longer name', 'tmp', 'tmpfile', false],
  ['an anchored name at the top', '/build', 'build/out.js', true],
  ['an anchored name not below the top', '/build', 'src/build/out.js', false],
  ['a directory pattern below any such directory', 'build/', 'src/build/out.js', true],
  ['a directory pattern leaves a file of that name', 'build/', 'build', false],
  ['a star within one segment', '*.log', 'logs/debug.log', true],
  ['a negation after the star keeps the file', '*.log\n!keep.log', 'keep.log', false],
  ['a negation after the star skips the rest', '*.log\n!keep.log', 'other.log', true],
  ['the star after the negation wins', '!keep.log\n*.log', 'keep.log', true],
  ['a question mark for one character', 'a?c', 'abc', true],
  ['a question mark is not a slash', 'a?c', 'a/c', false],
  ['two stars across one level', 'docs/**/x', 'docs/a/x', true],
  ['two stars across two levels', 'docs/**/x', 'docs/a/b/x', true],
  ['two stars are not zero levels', 'docs/**/x', 'docs/x', false],
  ['comments and blank lines are no patterns', '# tmp\n\n   \n', 'tmp', false],
  ['a carriage return is trimmed', 'tmp\r\n*.log\r\n', 'a.log', true],
  ['a plus matches literally', 'a+b', 'a+b', true],
  ['a plus is no repetition', 'a+b', 'aab', false],
  ['parentheses match literally', '(x)', '(x)', true],
  ['parentheses are no group', '(x)', 'x', false],
  ['a dot is no wildcard', 'a.c', 'abc', false],
  ['case counts', 'Tmp', 'tmp', false],
  ['only slashes name nothing', '/', 'anything', false],
];

describe('GitIgnoreMatcher', () => {
  it.each(cases)('%s', (_name, gitignore, path, ignored) => {
    expect(new GitIgnoreMatcher(gitignore).isIgnored(path)).toBe(ignored);
  });

  it('keeps the patterns in file order with their negation', () => {
    const matcher = new GitIgnoreMatcher('# c\r\n*.log\r\n!keep.log\r\n');
    expect(matcher.patterns.map(({ pattern, negated }) => [pattern, negated])).toEqual([
      ['*.log', false],
      ['keep.log', true],
    ]);
  });
});
