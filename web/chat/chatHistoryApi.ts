// The service calls of the chat history, through apiFetch. Ids go into the path URL-encoded.
import { apiFetch, query } from '../services';
import type { ChatConversation, ChatConversationPage } from './chatTypes';

export const CHAT_PAGE_SIZE = 50;

const base = (projectId: string) => `/chat-history/${encodeURIComponent(projectId)}`;

export const chatHistoryApi = {
  /** Reads the environment's transcripts into the service; the answer is only logged. */
  sync(projectId: string) {
    return apiFetch<unknown>(`${base(projectId)}/sync`, { method: 'POST' });
  },
  getConversations(projectId: string) {
    return apiFetch<ChatConversation[]>(`${base(projectId)}/conversations`);
  },
  searchConversations(projectId: string, text: string) {
    return apiFetch<ChatConversation[]>(`${base(projectId)}/search${query({ q: text })}`);
  },
  /** `offset` counts back from the newest message; the page itself is oldest first. */
  getConversation(projectId: string, conversationId: string, limit = CHAT_PAGE_SIZE, offset = 0) {
    return apiFetch<ChatConversationPage>(
      `${base(projectId)}/conversation/${encodeURIComponent(conversationId)}${query({ limit, offset })}`,
    );
  },
};
