import { describe, expect, it } from 'vitest';
import { formatSize, gitBadge, languageName } from './fileDetails';

describe('file details', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048576, '1.0 MB'],
    [5 * 1024 ** 3, '5.0 GB'],
    [3 * 1024 ** 4, '3072.0 GB'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it.each([
    ['typescript', 'TypeScript'],
    ['cpp', 'C++'],
    ['plaintext', 'Plain Text'],
    ['vue', 'Vue'],
    ['kotlin', 'kotlin'],
  ])('language %s reads %s', (id, name) => {
    expect(languageName(id)).toBe(name);
  });

  it.each([
    ['M', 'Modified', 'orange'],
    ['?', 'Untracked', 'green'],
    ['R', 'Renamed', 'grey'],
    ['U', 'U', 'grey'],
  ])('status %s reads %s in %s', (status, label, colour) => {
    expect(gitBadge(status)).toEqual({ label, colour });
  });
});
