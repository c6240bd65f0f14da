// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { relativePath } from './relativePath';

describe('relativePath', () => {
  it.each<[string, string, string]>([
    ['docs/guide/intro.md', 'docs/img/a.png', '../img/a.png'],
    ['README.md', 'src/main.c', 'src/main.c'],
    ['notes/a.md', 'notes/b.md', 'b.md'],
    ['notes/plan.md', 'notes/shopping list.md', 'shopping list.md'],
    ['./notes/a.md', './notes/b.md', 'b.md'],
    ['./docs/x/a.md', 'README.md', '../../README.md'],
    ['a.md', './img', 'img'],
    ['docs/a.md', './docs', '.'],
    ['docs/a.md', 'docs/a.md', 'a.md'],
    ['docs/deep/a.md', 'docs', '..'],
  ])('from %s to %s: %s', (from, to, expected) => {
    expect(relativePath(from, to)).toBe(expected);
  });
});
