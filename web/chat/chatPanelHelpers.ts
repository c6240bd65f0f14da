// The chat-history panel's rules that need no screen: date groups, start times, tool summaries,
// result texts, which messages show, and the in-conversation search.
import { chatDateFormat, chatTimeOf, formatChatTime } from './chatTime';
import type { ChatConversation, ChatMessage, ChatToolCall, ChatToolResult } from './chatTypes';

const HOUR = 60 * 60 * 1000;
const DAY = 24 * HOUR;

export const DATE_GROUPS = ['Today', 'Yesterday', 'This Week', 'This Month', 'Older', 'Unknown'] as const;
export type DateGroup = (typeof DATE_GROUPS)[number];

/** Content of more lines than this starts collapsed. */
export const COLLAPSE_AFTER_LINES = 10;
/** A standalone result shows this many lines, then how many more there are. */
export const RESULT_LINES = 20;

/** Local midnight at the start of the day of `now`. */
export function localMidnight(now: Date): number {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
}

export function dateGroup(startedAt: string | null | undefined, now: Date): DateGroup {
  const time = chatTimeOf(startedAt);
  if (time === null) return 'Unknown';
  const midnight = localMidnight(now);
  if (time >= midnight) return 'Today';
  if (time >= midnight - DAY) return 'Yesterday';
  if (time >= midnight - 7 * DAY) return 'This Week';
  if (time >= midnight - 30 * DAY) return 'This Month';
  return 'Older';
}

export interface ConversationGroup {
  label: DateGroup;
  conversations: ChatConversation[];
}

/** Newest start first (no start counts as time 0), in the fixed group order, empty groups left out. */
export function groupConversations(list: readonly ChatConversation[], now: Date): ConversationGroup[] {
  const startOf = (c: ChatConversation) => chatTimeOf(c.started_at) ?? 0;
  const sorted = [...list].sort((a, b) => startOf(b) - startOf(a));
  const groups = new Map<DateGroup, ChatConversation[]>();
  for (const c of sorted) {
    const label = dateGroup(c.started_at, now);
    groups.set(label, [...(groups.get(label) ?? []), c]);
  }
  return DATE_GROUPS.filter((label) => groups.has(label)).map((label) => ({ label, conversations: groups.get(label)! }));
}

/** When a conversation started: the time today, "Yesterday" and the time, else the date and the time. */
export function startTimeText(startedAt: string | null | undefined, now: Date, locales?: Intl.LocalesArgument): string {
  const time = chatTimeOf(startedAt);
  if (time === null) return '';
  const group = dateGroup(startedAt, now);
  if (group === 'Today') return formatChatTime(startedAt, locales);
  if (group === 'Yesterday') return `Yesterday ${formatChatTime(startedAt, locales)}`;
  return chatDateFormat({ month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' }, locales).format(time);
}

export const conversationTitle = (c: Pick<ChatConversation, 'summary'>) => c.summary || 'Untitled Conversation';

function cut(text: string, length: number): string {
  return text.length > length ? `${text.slice(0, length)}...` : text;
}

function textField(input: unknown, name: string): string {
  const value = typeof input === 'object' && input !== null ? (input as Record<string, unknown>)[name] : undefined;
  return typeof value === 'string' ? value : '';
}

/** The short text after a tool call's name, from the fields of its input. */
export function toolSummary(call: Pick<ChatToolCall, 'name' | 'input'>): string {
  switch (call.name) {
    case 'Read':
    case 'Write':
    case 'Edit':
    case 'NotebookEdit':
      return textField(call.input, 'file_path').split('/').pop() ?? '';
    case 'Bash':
      return cut(textField(call.input, 'command'), 50);
    case 'Glob':
      return textField(call.input, 'pattern');
    case 'Grep':
      return cut(textField(call.input, 'pattern'), 40);
    case 'Task':
      return textField(call.input, 'description');
    default:
      return '';
  }
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function partText(part: unknown): string {
  if (typeof part === 'string') return part;
  if (isRecord(part)) {
    if (part.type === 'text') return typeof part.text === 'string' ? part.text : '';
    if (typeof part.text === 'string') return part.text;
  }
  return JSON.stringify(part) ?? '';
}

/** The text of a result's content as a tool row shows it; "" for content that is none of the known forms. */
export function resultText(content: unknown): string {
  if (typeof content === 'string') return content;
  if (Array.isArray(content)) return content.map(partText).join('\n');
  if (isRecord(content)) return typeof content.text === 'string' ? content.text : JSON.stringify(content, null, 2);
  return '';
}

/** As `resultText`, but any other value shows as its plain text (nothing for a missing one). */
export function standaloneResultText(content: unknown): string {
  if (typeof content === 'string' || Array.isArray(content) || isRecord(content)) return resultText(content);
  return content === undefined || content === null ? '' : String(content);
}

/** At most `RESULT_LINES` lines; a longer text ends with a line telling how many were left out. */
export function clipLines(text: string, limit = RESULT_LINES): string {
  const lines = text.split('\n');
  if (lines.length <= limit) return text;
  return [...lines.slice(0, limit), `... (${lines.length - limit} more lines)`].join('\n');
}

export const startsCollapsed = (content: string) => content.split('\n').length > COLLAPSE_AFTER_LINES;

export const hasToolCalls = (m: ChatMessage) => (m.tool_calls?.length ?? 0) > 0;

/** The messages the conversation view shows: those with text or at least one tool call. */
export const visibleMessages = (messages: readonly ChatMessage[]) => messages.filter((m) => m.content !== '' || hasToolCalls(m));

/** Each tool call id → its result; when several share an id, the one in the latest message wins. */
export function toolResultsById(messages: readonly ChatMessage[]): Map<string, ChatToolResult> {
  const results = new Map<string, ChatToolResult>();
  for (const m of messages) {
    for (const r of m.tool_results ?? []) if (isRecord(r) && typeof r.tool_use_id === 'string') results.set(r.tool_use_id, r);
  }
  return results;
}

/** Ids of the messages whose results show on their own: the message before them called no tool. */
export function standaloneResultIds(messages: readonly ChatMessage[]): Set<string> {
  const ids = new Set<string>();
  messages.forEach((m, i) => {
    const before = messages[i - 1];
    if ((m.tool_results?.length ?? 0) > 0 && (!before || !hasToolCalls(before))) ids.add(m.id);
  });
  return ids;
}

/** Ids of the messages whose text holds the query, regardless of case; a blank query matches nothing. */
export function matchingMessageIds(messages: readonly ChatMessage[], query: string): string[] {
  if (query.trim() === '') return [];
  const wanted = query.toLowerCase();
  return messages.filter((m) => m.content.toLowerCase().includes(wanted)).map((m) => m.id);
}

/** The next match, one way or the other, wrapping around. */
export function stepMatch(current: number, count: number, step: 1 | -1): number {
  return count === 0 ? 0 : (current + step + count) % count;
}
