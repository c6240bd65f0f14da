// The assistant's conversations as the workspace service delivers them, and as the page holds them.

/** One conversation of an environment. */
export interface ChatConversation {
  id: string;
  /** Title line; may be empty. */
  summary: string;
  started_at?: string | null;
  ended_at?: string | null;
  message_count: number;
}

/** A tool the assistant called in a message. */
export interface ChatToolCall {
  id: string;
  name: string;
  input: Record<string, unknown>;
}

/** The result of a tool call, carried by a later message. */
export interface ChatToolResult {
  tool_use_id: string;
  /** A text, or a list of parts (texts, {type: "text", text} records or other records). */
  content: unknown;
  is_error: boolean;
}

/** A message as the service sends it: the tool fields are JSON text or null. */
export interface ServiceChatMessage {
  id: string;
  type: string;
  content: string;
  timestamp: string | null;
  tool_calls?: string | null;
  tool_results?: string | null;
}

/** A message as the page holds it, with its tool fields parsed. */
export interface ChatMessage {
  id: string;
  /** "user" or "assistant". */
  type: string;
  content: string;
  timestamp: string | null;
  tool_calls: ChatToolCall[] | null;
  tool_results: ChatToolResult[] | null;
}

/** One read of a conversation: its fields, one page of messages (oldest first) and whether older ones exist. */
export interface ChatConversationPage extends ChatConversation {
  messages: ServiceChatMessage[];
  hasMore?: boolean;
}

/** The open conversation as the store keeps it: its page without the messages, which are kept parsed. */
export type OpenChatConversation = Omit<ChatConversationPage, 'messages'>;

/** The search a conversation view opens with: the list's search text, when the conversation was opened from a search. */
export interface ConversationSearchRequest {
  query: string;
  /** Which opening asked for it. */
  turn: number;
}
