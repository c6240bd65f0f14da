// Messages as the page holds them, and their times.
process.env.TZ = 'America/New_York';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseChatMessage } from './chatMessages';
import { formatChatTime } from './chatTime';
import type { ServiceChatMessage } from './chatTypes';

const base: ServiceChatMessage = { id: 'm1', type: 'assistant', content: 'Hi', timestamp: '2025-03-12T13:05:00.000Z' };
const call = { id: 'toolu_1', name: 'Read', input: { file_path: 'src/a.ts' } };
const result = { tool_use_id: 'toolu_1', content: 'text', is_error: false };

afterEach(() => vi.restoreAllMocks());

describe('parseChatMessage', () => {
  it.each([
    { name: 'both absent', fields: {}, calls: null, results: null, logged: [] },
    { name: 'both null', fields: { tool_calls: null, tool_results: null }, calls: null, results: null, logged: [] },
    { name: 'both empty', fields: { tool_calls: '', tool_results: '' }, calls: null, results: null, logged: [] },
    {
      name: 'JSON lists',
      fields: { tool_calls: JSON.stringify([call]), tool_results: JSON.stringify([result]) },
      calls: [call],
      results: [result],
      logged: [],
    },
    {
      name: 'tool_calls "["',
      fields: { tool_calls: '[' },
      calls: null,
      results: null,
      logged: ['[ChatHistory] Failed to parse tool_calls:'],
    },
    {
      name: 'tool_results no JSON',
      fields: { tool_calls: JSON.stringify([call]), tool_results: '{"tool_use_id"' },
      calls: [call],
      results: null,
      logged: ['[ChatHistory] Failed to parse tool_results:'],
    },
    {
      name: 'JSON that is no list',
      fields: { tool_calls: '{"id":"x"}' },
      calls: null,
      results: null,
      logged: ['[ChatHistory] Failed to parse tool_calls:'],
    },
  ])('$name', ({ fields, calls, results, logged }) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const parsed = parseChatMessage({ ...base, ...fields });
    expect(parsed).toEqual({ ...base, tool_calls: calls, tool_results: results });
    expect(errors.mock.calls.map((c) => c[0])).toEqual(logged);
  });

  it('keeps the message whose tool_calls failed, with its text and id', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const parsed = parseChatMessage({ ...base, content: 'still here', tool_calls: '[' });
    expect([parsed.id, parsed.content, parsed.tool_calls]).toEqual(['m1', 'still here', null]);
  });
});

describe('formatChatTime', () => {
  it('shows the local time of day, hour as a plain number and two-digit minutes', () => {
    expect(new Date('2025-03-12T13:05:00Z').getTimezoneOffset()).toBe(240);
    expect(formatChatTime('2025-03-12T13:05:00.000Z', 'en-US')).toBe('9:05 AM');
    expect(formatChatTime('2025-03-12T03:00:00.000Z', 'en-GB')).toBe('23:00');
  });

  it.each([null, undefined, '', 'not a time'])('gives the empty text for %s', (value) => {
    expect(formatChatTime(value, 'en-US')).toBe('');
  });
});
