// The frames the service sends on the chat-history socket, applied to the store's slice:
//   {type: "messages_added", conversationId, conversation: {message_count, summary, ended_at}, messages}
//   {type: "conversation_added", conversations}
// Frames of any other type are ignored; one that cannot be handled is logged and changes no more.
import type { Ref } from 'vue';
import { parseChatMessage } from './chatMessages';
import type { ChatConversation, ChatMessage, OpenChatConversation, ServiceChatMessage } from './chatTypes';

export interface ChatFrameTarget {
  chatHistoryConversations: Ref<ChatConversation[]>;
  activeChatConversation: Ref<OpenChatConversation | null>;
  activeChatMessages: Ref<ChatMessage[]>;
  /** A whole list arrived: list answers still on their way are older than it. */
  listReplaced(): void;
}

type Frame = Record<string, unknown>;

const isRecord = (value: unknown): value is Frame => typeof value === 'object' && value !== null && !Array.isArray(value);

function applyMessagesAdded(frame: Frame, target: ChatFrameTarget): void {
  const id = frame.conversationId;
  if (typeof id !== 'string') throw new TypeError('messages_added frame without conversationId');
  console.log('[CodeStore] Real-time: New messages added to', id);
  const info = isRecord(frame.conversation) ? frame.conversation : null;

  const entry = target.chatHistoryConversations.value.find((c) => c.id === id);
  if (entry && info) {
    if (typeof info.message_count === 'number') entry.message_count = info.message_count;
    if (typeof info.ended_at === 'string' || info.ended_at === null) entry.ended_at = info.ended_at;
    if (typeof info.summary === 'string' && info.summary !== '') entry.summary = info.summary;
  }

  const open = target.activeChatConversation.value;
  if (open?.id !== id || frame.messages === undefined) return;
  if (!Array.isArray(frame.messages)) throw new TypeError('messages_added frame whose messages are no list');
  const known = new Set(target.activeChatMessages.value.map((m) => m.id));
  const fresh: ChatMessage[] = [];
  for (const raw of frame.messages as ServiceChatMessage[]) {
    if (!isRecord(raw) || typeof raw.id !== 'string' || known.has(raw.id)) continue;
    known.add(raw.id);
    fresh.push(parseChatMessage(raw));
  }
  if (fresh.length) target.activeChatMessages.value = [...target.activeChatMessages.value, ...fresh];
  if (!info) throw new TypeError('messages_added frame without conversation');
  if (typeof info.message_count === 'number') open.message_count = info.message_count;
}

function applyConversationAdded(frame: Frame, target: ChatFrameTarget): void {
  console.log('[CodeStore] Real-time: New conversation added');
  if (!Array.isArray(frame.conversations)) throw new TypeError('conversation_added frame without a conversation list');
  target.chatHistoryConversations.value = (frame.conversations as unknown[]).filter(
    (c): c is ChatConversation => isRecord(c) && typeof c.id === 'string',
  );
  target.listReplaced();
}

export function handleChatFrame(data: unknown, target: ChatFrameTarget): void {
  try {
    const frame: unknown = JSON.parse(String(data));
    if (!isRecord(frame)) throw new TypeError('chat history frame is no object');
    if (frame.type === 'messages_added') applyMessagesAdded(frame, target);
    else if (frame.type === 'conversation_added') applyConversationAdded(frame, target);
  } catch (err) {
    console.error('[CodeStore] Chat history WebSocket message error:', err);
  }
}
