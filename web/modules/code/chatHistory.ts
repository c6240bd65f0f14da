// The chat-history slice of the code store (web/chat), on the store's current project.
import { createChatHistorySlice } from '../../chat/chatHistorySlice';
import type { CodeState } from './state';

export function createChatHistory(state: CodeState) {
  return createChatHistorySlice(state.currentProjectId);
}
