// The panel's rules that need no screen, in a pinned time zone with summer time: New York moved its
// clocks on 9 March 2025, so "7 × 24 h before midnight" is not a midnight there.
process.env.TZ = 'America/New_York';
import { describe, expect, it } from 'vitest';
import {
  clipLines,
  dateGroup,
  groupConversations,
  matchingMessageIds,
  resultText,
  standaloneResultIds,
  standaloneResultText,
  startsCollapsed,
  startTimeText,
  stepMatch,
  toolResultsById,
  toolSummary,
  visibleMessages,
} from './chatPanelHelpers';
import type { ChatConversation, ChatMessage } from './chatTypes';

const HOUR = 3600_000;
// Wednesday 12 March 2025, 15:00 in New York (summer time, UTC−4); today's midnight is 04:00 UTC.
const NOW = new Date('2025-03-12T19:00:00Z');
const MIDNIGHT = Date.parse('2025-03-12T04:00:00Z');
const at = (ms: number) => new Date(ms).toISOString();

describe('date groups', () => {
  it('runs in the pinned zone', () => {
    expect([NOW.getHours(), new Date(MIDNIGHT).getHours()]).toEqual([15, 0]);
  });

  it.each([
    ['later today', at(MIDNIGHT + 5 * HOUR), 'Today'],
    ['today at midnight', at(MIDNIGHT), 'Today'],
    ['in the future', at(NOW.getTime() + 48 * HOUR), 'Today'],
    ['yesterday at 23:59', at(MIDNIGHT - 60_000), 'Yesterday'],
    ['exactly 24 h before midnight', at(MIDNIGHT - 24 * HOUR), 'Yesterday'],
    ['a moment before that', at(MIDNIGHT - 24 * HOUR - 1), 'This Week'],
    ['exactly 7 × 24 h before midnight (23:00 local, before the clock change)', at(MIDNIGHT - 7 * 24 * HOUR), 'This Week'],
    ['a moment before that', at(MIDNIGHT - 7 * 24 * HOUR - 1), 'This Month'],
    ['exactly 30 × 24 h before midnight', at(MIDNIGHT - 30 * 24 * HOUR), 'This Month'],
    ['a moment before that', at(MIDNIGHT - 30 * 24 * HOUR - 1), 'Older'],
    ['no start', null, 'Unknown'],
    ['an empty start', '', 'Unknown'],
    ['a start that is no time', 'soon', 'Unknown'],
  ])('%s: %s is %s', (_name, startedAt, group) => {
    expect(dateGroup(startedAt, NOW)).toBe(group);
  });

  it('puts yesterday 23:59 under Yesterday one minute after midnight', () => {
    expect(dateGroup('2025-03-12T03:59:00Z', new Date('2025-03-12T04:01:00Z'))).toBe('Yesterday');
  });

  it('sorts by start, newest first, and shows the groups in their fixed order without empty ones', () => {
    const c = (id: string, started_at: string | null): ChatConversation => ({
      id,
      summary: id,
      started_at,
      ended_at: null,
      message_count: 1,
    });
    const list = [
      c('unknown', null),
      c('older', at(MIDNIGHT - 90 * 24 * HOUR)),
      c('today-early', at(MIDNIGHT + HOUR)),
      c('week', at(MIDNIGHT - 3 * 24 * HOUR)),
      c('today-late', at(MIDNIGHT + 10 * HOUR)),
      c('yesterday', at(MIDNIGHT - 2 * HOUR)),
    ];
    const groups = groupConversations(list, NOW).map((g) => [g.label, g.conversations.map((x) => x.id)]);
    expect(groups).toEqual([
      ['Today', ['today-late', 'today-early']],
      ['Yesterday', ['yesterday']],
      ['This Week', ['week']],
      ['Older', ['older']],
      ['Unknown', ['unknown']],
    ]);
  });

  it.each([
    ['today', at(MIDNIGHT + 13 * HOUR + 4 * 60_000), '1:04 PM'],
    ['yesterday', at(MIDNIGHT - 60_000), 'Yesterday 11:59 PM'],
    ['earlier', at(MIDNIGHT - 7 * 24 * HOUR), 'Mar 4, 11:00 PM'],
    ['without a start', null, ''],
  ])('start time %s: %s reads %s', (_name, startedAt, text) => {
    expect(startTimeText(startedAt, NOW, 'en-US')).toBe(text);
  });
});

describe('tool summaries', () => {
  const sixty = 'find ./src -name "*.ts" -not -path "*/node_modules/*" | sort';
  it.each([
    ['Read', { file_path: '/home/developer/project/src/main.ts' }, 'main.ts'],
    ['Write', { file_path: 'notes.md' }, 'notes.md'],
    ['Edit', { file_path: 'src/a/b.ts' }, 'b.ts'],
    ['NotebookEdit', { file_path: 'nb/x.ipynb' }, 'x.ipynb'],
    ['Bash', { command: sixty }, `${sixty.slice(0, 50)}...`],
    ['Bash', { command: 'x'.repeat(50) }, 'x'.repeat(50)],
    ['Glob', { pattern: '**/*.ts' }, '**/*.ts'],
    ['Grep', { pattern: 'y'.repeat(41) }, `${'y'.repeat(40)}...`],
    ['Grep', { pattern: 'y'.repeat(40) }, 'y'.repeat(40)],
    ['Task', { description: 'Find the tests' }, 'Find the tests'],
    ['WebFetch', { url: 'https://example.org' }, ''],
    ['Read', {}, ''],
    ['Bash', { command: 42 }, ''],
  ])('%s %j → %s', (name, input, summary) => {
    expect(toolSummary({ name, input })).toBe(summary);
  });

  it('cuts a 60-character Bash command to its first 50 characters and "..."', () => {
    expect(sixty).toHaveLength(60);
    expect(toolSummary({ name: 'Bash', input: { command: sixty } })).toBe(
      'find ./src -name "*.ts" -not -path "*/node_modules...',
    );
  });
});

describe('result texts', () => {
  it.each([
    ['a text', 'line 1\nline 2', 'line 1\nline 2'],
    [
      'a list of parts',
      ['plain', { type: 'text', text: 'typed' }, { type: 'text' }, { text: 'untyped' }, { type: 'image', source: 1 }],
      'plain\ntyped\n\nuntyped\n{"type":"image","source":1}',
    ],
    ['a record with text', { text: 'inside' }, 'inside'],
    ['another record', { exit: 1 }, '{\n  "exit": 1\n}'],
    ['a number', 5, ''],
    ['null', null, ''],
  ])('%s', (_name, content, text) => {
    expect(resultText(content)).toBe(text);
  });

  it.each([
    [5, '5'],
    [false, 'false'],
    [null, ''],
    [undefined, ''],
    [['a', 'b'], 'a\nb'],
  ])('standalone %j → %j', (content, text) => {
    expect(standaloneResultText(content)).toBe(text);
  });

  const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i + 1}`).join('\n');
  it.each([
    [25, [...lines(20).split('\n'), '... (5 more lines)'].join('\n')],
    [21, [...lines(20).split('\n'), '... (1 more lines)'].join('\n')],
    [20, lines(20)],
    [1, 'line 1'],
  ])('a result of %i lines is clipped to 20', (n, text) => {
    expect(clipLines(lines(n))).toBe(text);
  });

  it('collapses content of more than 10 lines', () => {
    expect([startsCollapsed(lines(11)), startsCollapsed(lines(10)), startsCollapsed('')]).toEqual([true, false, false]);
  });
});

describe('messages of the conversation view', () => {
  const m = (id: string, fields: Partial<ChatMessage> = {}): ChatMessage => ({
    id,
    type: 'user',
    content: '',
    timestamp: null,
    tool_calls: null,
    tool_results: null,
    ...fields,
  });
  const call = (id: string) => ({ id, name: 'Bash', input: { command: 'ls' } });
  const result = (id: string, content: unknown) => ({ tool_use_id: id, content, is_error: false });

  it('shows messages with text or a tool call', () => {
    const list = [
      m('text', { content: 'hi' }),
      m('call', { tool_calls: [call('t1')] }),
      m('result', { tool_results: [result('t1', 'x')] }),
      m('nothing', { tool_calls: [] }),
    ];
    expect(visibleMessages(list).map((x) => x.id)).toEqual(['text', 'call']);
  });

  it('finds each call’s result; the latest message wins for a repeated id', () => {
    const list = [
      m('a', { tool_results: [result('t1', 'first')] }),
      m('b', { tool_results: [result('t1', 'second'), result('t2', 'other')] }),
    ];
    const map = toolResultsById(list);
    expect([map.get('t1')?.content, map.get('t2')?.content, map.size]).toEqual(['second', 'other', 2]);
  });

  it('shows results on their own when the message before called no tool, or there is none', () => {
    const list = [
      m('first', { content: 'x', tool_results: [result('t0', 'r')] }),
      m('call', { tool_calls: [call('t1')] }),
      m('answer', { tool_results: [result('t1', 'r')] }),
      m('text', { content: 'y' }),
      m('orphan', { content: 'z', tool_results: [result('t9', 'r')] }),
    ];
    expect([...standaloneResultIds(list)]).toEqual(['first', 'orphan']);
  });

  it('matches text regardless of case, with the query as typed; a blank query matches nothing', () => {
    const list = [
      m('a', { content: 'Deploy now' }),
      m('b', { content: 'we deploy' }),
      m('c', { content: 'redeployed' }),
      m('d', { content: 'other' }),
    ];
    expect(matchingMessageIds(list, 'DEPLOY')).toEqual(['a', 'b', 'c']);
    expect(matchingMessageIds(list, ' deploy')).toEqual(['b']);
    expect(matchingMessageIds(list, '   ')).toEqual([]);
    expect(matchingMessageIds(list, '')).toEqual([]);
  });

  it('steps through matches both ways, wrapping around', () => {
    expect([stepMatch(2, 3, 1), stepMatch(0, 3, -1), stepMatch(1, 3, 1), stepMatch(0, 0, 1)]).toEqual([0, 2, 2, 0]);
  });
});
