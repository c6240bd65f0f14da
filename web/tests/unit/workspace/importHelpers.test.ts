import { describe, expect, it } from 'vitest';
import { bytesToBase64, chunkedBase64 } from '../../../workspace/import/base64';
import { formatSize } from '../../../app/formatSize';

describe('Base64 of file bytes', () => {
  it.each([0, 1, 2, 3, 24_575, 24_576, 24_577, 200_000])('matches the reference for %i bytes', (length) => {
    const bytes = Uint8Array.from({ length }, (_, i) => (i * 31 + 7) % 256);
    const expected = Buffer.from(bytes).toString('base64');
    expect(chunkedBase64(bytes)).toBe(expected);
    expect(bytesToBase64(bytes)).toBe(expected);
  });

  it('encodes a 5 MB file without one call over all its bytes', () => {
    const bytes = new Uint8Array(5 * 1024 * 1024).fill(65);
    expect(chunkedBase64(bytes).length).toBe(Math.ceil(bytes.length / 3) * 4);
  });
});

describe('formatSize', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1024 ** 2 - 1, '1024.0 KB'],
    [1024 ** 2, '1.0 MB'],
    [50 * 1024 ** 2, '50.0 MB'],
    [1024 ** 3, '1.0 GB'],
    [3.25 * 1024 ** 4, '3328.0 GB'],
  ])('%i bytes → %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});
