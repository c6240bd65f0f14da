import { describe, expect, it } from 'vitest';
import { rewriteColours } from './captureColours';

const fake = (colour: string) => `rgba(<${colour}>)`;

describe('rewriteColours', () => {
  it.each([
    ['rgb(1, 2, 3)', 'rgb(1, 2, 3)'],
    ['color(srgb 1 0 0 / 0.5)', 'rgba(<color(srgb 1 0 0 / 0.5)>)'],
    [
      'color-mix(in srgb, rgb(1, 2, 3) 50%, color(srgb 0 0 1))',
      'rgba(<color-mix(in srgb, rgb(1, 2, 3) 50%, color(srgb 0 0 1))>)',
    ],
    [
      'oklch(0.5 0.1 200) 0px 1px 2px 0px, color(srgb 0 1 0) 0px 0px 4px 0px',
      'rgba(<oklch(0.5 0.1 200)>) 0px 1px 2px 0px, rgba(<color(srgb 0 1 0)>) 0px 0px 4px 0px',
    ],
    ['linear-gradient(lab(50 0 0), rgb(0, 0, 0))', 'linear-gradient(rgba(<lab(50 0 0)>), rgb(0, 0, 0))'],
    ['none', 'none'],
  ])('%s', (value, expected) => {
    expect(rewriteColours(value, fake)).toBe(expected);
  });
});
