// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { headingSlug } from './headingSlug';

describe('headingSlug', () => {
  it.each([
    ['Getting Started: Step 1', 'getting-started-step-1'],
    ['Über uns', 'ber-uns'],
    ['  --Notes--  ', 'notes'],
    ['snake_case stays', 'snake_case-stays'],
    ['a  -  b', 'a-b'],
    ['Tabs\tand\nlines', 'tabs-and-lines'],
    ['---', ''],
    ['日本語', ''],
    ['!!!', ''],
    ['', ''],
  ])('%j gives %j', (text, slug) => {
    expect(headingSlug(text)).toBe(slug);
  });
});
