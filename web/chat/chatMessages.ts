// Messages as the page holds them: the tool fields the service sends as JSON text, parsed.
import type { ChatMessage, ChatToolCall, ChatToolResult, ServiceChatMessage } from './chatTypes';

type ToolField = 'tool_calls' | 'tool_results';

// An absent or empty field is null; so is text that is no JSON list, with one logged line.
function parseToolField<T>(value: unknown, field: ToolField): T[] | null {
  if (value === undefined || value === null || value === '') return null;
  if (Array.isArray(value)) return value as T[];
  try {
    const parsed: unknown = JSON.parse(String(value));
    if (Array.isArray(parsed)) return parsed as T[];
    throw new TypeError(`${field} is not a list`);
  } catch (err) {
    console.error(`[ChatHistory] Failed to parse ${field}:`, err);
    return null;
  }
}

export function parseChatMessage(message: ServiceChatMessage): ChatMessage {
  return {
    ...message,
    content: typeof message.content === 'string' ? message.content : '',
    timestamp: message.timestamp ?? null,
    tool_calls: parseToolField<ChatToolCall>(message.tool_calls, 'tool_calls'),
    tool_results: parseToolField<ChatToolResult>(message.tool_results, 'tool_results'),
  };
}
