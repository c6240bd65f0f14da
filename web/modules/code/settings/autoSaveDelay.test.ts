import { describe, expect, it } from 'vitest';
import { clampDelay } from './autoSaveDelay';

describe('clampDelay', () => {
  it.each([
    { input: '25', seconds: 10, ms: 10000 },
    { input: '0.04', seconds: 0.1, ms: 100 },
    { input: '', seconds: 1, ms: 1000 },
    { input: '0', seconds: 1, ms: 1000 },
    { input: 0, seconds: 1, ms: 1000 },
    { input: null, seconds: 1, ms: 1000 },
    { input: '-3', seconds: 0.1, ms: 100 },
    { input: 'soon', seconds: 1, ms: 1000 },
    { input: '2.5', seconds: 2.5, ms: 2500 },
    { input: 0.3, seconds: 0.3, ms: 300 },
    { input: '10', seconds: 10, ms: 10000 },
  ])('$input gives $seconds s, $ms ms', ({ input, seconds, ms }) => {
    expect(clampDelay(input)).toEqual({ seconds, ms });
  });
});
