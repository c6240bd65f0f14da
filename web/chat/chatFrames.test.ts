// The chat-history socket's frames applied to the store's slice.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ref, shallowRef } from 'vue';
import { handleChatFrame, type ChatFrameTarget } from './chatFrames';
import type { ChatConversation, ChatMessage } from './chatTypes';

const entry = (id: string, summary: string, message_count: number): ChatConversation => ({
  id,
  summary,
  started_at: '2025-03-12T08:00:00.000Z',
  ended_at: '2025-03-12T09:00:00.000Z',
  message_count,
});
const message = (id: string, content = id): ChatMessage => ({
  id,
  type: 'user',
  content,
  timestamp: '2025-03-12T09:00:00.000Z',
  tool_calls: null,
  tool_results: null,
});
const wire = (id: string, fields: Record<string, unknown> = {}) => ({
  ...message(id),
  tool_calls: null,
  tool_results: null,
  ...fields,
});

let target: ChatFrameTarget & { replaced: number };
let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  target = {
    chatHistoryConversations: ref([entry('open', 'Open one', 2), entry('other', 'Other one', 5)]),
    activeChatConversation: ref({ ...entry('open', 'Open one', 2), hasMore: false }),
    activeChatMessages: shallowRef([message('a1'), message('a2')]),
    replaced: 0,
    listReplaced: () => void target.replaced++,
  };
  vi.spyOn(console, 'log').mockImplementation(() => {});
  errors = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => vi.restoreAllMocks());

const state = () => ({
  list: target.chatHistoryConversations.value.map((c) => [c.id, c.summary, c.message_count, c.ended_at]),
  messages: target.activeChatMessages.value.map((m) => m.id),
  openCount: target.activeChatConversation.value?.message_count,
  errors: errors.mock.calls.map((c: unknown[]) => c[0]),
  replaced: target.replaced,
});

const before = () => ({
  list: [
    ['open', 'Open one', 2, '2025-03-12T09:00:00.000Z'],
    ['other', 'Other one', 5, '2025-03-12T09:00:00.000Z'],
  ],
  messages: ['a1', 'a2'],
  openCount: 2,
  errors: [] as string[],
  replaced: 0,
});
const FRAME_ERROR = '[CodeStore] Chat history WebSocket message error:';
const later = '2025-03-12T10:00:00.000Z';

describe('chat-history frames', () => {
  it.each([
    {
      name: 'new messages of the open conversation: list entry and open count follow, a repeated id is not appended',
      frame: {
        type: 'messages_added',
        conversationId: 'open',
        conversation: { message_count: 4, summary: 'Renamed', ended_at: later },
        messages: [wire('a2'), wire('a3'), wire('a4'), wire('a3')],
      },
      change: { list: [['open', 'Renamed', 4, later], before().list[1]], messages: ['a1', 'a2', 'a3', 'a4'], openCount: 4 },
    },
    {
      name: 'new messages of a conversation that is not open update only its list entry',
      frame: {
        type: 'messages_added',
        conversationId: 'other',
        conversation: { message_count: 6, summary: 'Other renamed', ended_at: later },
        messages: [wire('b6')],
      },
      change: { list: [before().list[0], ['other', 'Other renamed', 6, later]] },
    },
    {
      name: 'an empty summary keeps the old one',
      frame: {
        type: 'messages_added',
        conversationId: 'other',
        conversation: { message_count: 6, summary: '', ended_at: later },
        messages: [],
      },
      change: { list: [before().list[0], ['other', 'Other one', 6, later]] },
    },
    {
      name: 'a conversation the list does not hold changes nothing',
      frame: {
        type: 'messages_added',
        conversationId: 'unknown',
        conversation: { message_count: 1, summary: 'X', ended_at: later },
        messages: [wire('z')],
      },
      change: {},
    },
    {
      name: 'a frame without conversation: the messages are appended, then the frame fails',
      frame: { type: 'messages_added', conversationId: 'open', messages: [wire('a3')] },
      change: { messages: ['a1', 'a2', 'a3'], errors: [FRAME_ERROR] },
    },
    {
      name: 'a frame without conversationId fails',
      frame: { type: 'messages_added', conversation: { message_count: 9 }, messages: [wire('a3')] },
      change: { errors: [FRAME_ERROR] },
    },
    {
      name: 'messages that are no list fail',
      frame: { type: 'messages_added', conversationId: 'open', conversation: { message_count: 3 }, messages: 'a3' },
      change: { list: [['open', 'Open one', 3, '2025-03-12T09:00:00.000Z'], before().list[1]], errors: [FRAME_ERROR] },
    },
    {
      name: 'a new conversation replaces the whole list',
      frame: { type: 'conversation_added', conversations: [entry('new', 'New one', 1), entry('open', 'Open one', 2)] },
      change: { list: [['new', 'New one', 1, '2025-03-12T09:00:00.000Z'], before().list[0]], replaced: 1 },
    },
    {
      name: 'conversation_added without a list fails',
      frame: { type: 'conversation_added' },
      change: { errors: [FRAME_ERROR] },
    },
    { name: 'subscribed is ignored', frame: { type: 'subscribed', projectId: 'p' }, change: {} },
    { name: 'the service’s error frame is ignored', frame: { type: 'error', message: 'Invalid message' }, change: {} },
    { name: 'a frame that is no object fails', frame: [1, 2], change: { errors: [FRAME_ERROR] } },
  ])('$name', ({ frame, change }) => {
    handleChatFrame(JSON.stringify(frame), target);
    expect(state()).toEqual({ ...before(), ...change });
  });

  it('a frame that is no JSON is logged and changes nothing', () => {
    handleChatFrame('{"type":"messages_added"', target);
    expect(state()).toEqual({ ...before(), errors: [FRAME_ERROR] });
  });

  it('parses the tool fields of appended messages; one that is no JSON stays with no calls', () => {
    const call = [{ id: 't1', name: 'Read', input: { file_path: 'a.ts' } }];
    handleChatFrame(
      JSON.stringify({
        type: 'messages_added',
        conversationId: 'open',
        conversation: { message_count: 4, summary: '', ended_at: later },
        messages: [wire('a3', { tool_calls: JSON.stringify(call) }), wire('a4', { tool_calls: '[' })],
      }),
      target,
    );
    const [, , a3, a4] = target.activeChatMessages.value;
    expect([a3?.tool_calls, a4?.id, a4?.tool_calls]).toEqual([call, 'a4', null]);
    expect(errors.mock.calls.map((c: unknown[]) => c[0])).toEqual(['[ChatHistory] Failed to parse tool_calls:']);
  });
});
