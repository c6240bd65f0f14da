// The chat-history part of the code store: the project's conversations, the open one with its
// messages paged from the newest backwards, and the socket on which the service announces new ones.
//
// Every answer is applied only while the project it was asked for is still the current one, and a
// conversation's answers only while that conversation is still the one being opened or read: an
// answer that comes back late never mixes two conversations or two projects.
import { ref, shallowRef, watch, type Ref } from 'vue';
import { chatHistoryApi, CHAT_PAGE_SIZE } from './chatHistoryApi';
import { handleChatFrame } from './chatFrames';
import { parseChatMessage } from './chatMessages';
import type { ChatConversation, ChatMessage, OpenChatConversation } from './chatTypes';

/** The local workspace service's chat-history socket, also when the page runs outside the shell. */
export const CHAT_HISTORY_WS_URL = 'ws://127.0.0.1:4446/ws/chat-history';
/** A conversation opened from a search comes whole (up to this many messages), so that every match is loaded. */
export const CHAT_SEARCH_PAGE_SIZE = 10000;

export function createChatHistorySlice(currentProjectId: Ref<string | null>) {
  const chatHistoryConversations = ref<ChatConversation[]>([]);
  const activeChatConversation = ref<OpenChatConversation | null>(null);
  // Replaced, never changed in place: a long conversation is not made deeply reactive.
  const activeChatMessages = shallowRef<ChatMessage[]>([]);
  const chatHasMoreMessages = ref(false);
  const isChatHistoryLoading = ref(false);
  const isChatConversationLoading = ref(false);
  const isLoadingMoreMessages = ref(false);

  // Messages loaded through pages: the offset of the next older page. Messages that came on the
  // socket are not counted; the ids they share with an older page are dropped when it arrives.
  let loadedCount = 0;
  // Raised by every open and close of a conversation, every list request and every older page;
  // an answer is applied only while its number is still the last.
  let conversationTurn = 0;
  let listTurn = 0;
  let moreTurn = 0;
  let syncing: { project: string; promise: Promise<void> } | null = null;
  let socket: WebSocket | null = null;
  // A restored repository's project whose history starts once the project is the current one.
  let startWhenCurrent: string | null = null;

  const isCurrent = (project: string) => currentProjectId.value === project;

  function endOlderPage(): void {
    moreTurn++;
    isLoadingMoreMessages.value = false;
  }

  function clearActiveChatConversation(): void {
    conversationTurn++;
    endOlderPage();
    isChatConversationLoading.value = false;
    activeChatConversation.value = null;
    activeChatMessages.value = [];
    chatHasMoreMessages.value = false;
    loadedCount = 0;
  }

  /** Empties the slice; answers still on their way are dropped, and a start still waiting is forgotten. */
  function emptyChatHistory(): void {
    startWhenCurrent = null;
    clearActiveChatConversation();
    listTurn++;
    syncing = null;
    isChatHistoryLoading.value = false;
    chatHistoryConversations.value = [];
  }

  async function loadChatConversations(): Promise<void> {
    const project = currentProjectId.value;
    if (!project) return;
    const turn = ++listTurn;
    try {
      const list = await chatHistoryApi.getConversations(project);
      if (!Array.isArray(list)) throw new TypeError('the conversation list is no list');
      if (turn !== listTurn || !isCurrent(project)) return;
      chatHistoryConversations.value = list;
      console.log('[CodeStore] Loaded', list.length, 'conversations');
    } catch (err) {
      console.error('[CodeStore] Failed to load conversations:', err);
    }
  }

  async function runSync(run: { project: string }): Promise<void> {
    isChatHistoryLoading.value = true;
    try {
      const answer = await chatHistoryApi.sync(run.project);
      if (syncing !== run) return;
      console.log('[CodeStore] Chat history synced:', answer);
      await loadChatConversations();
    } catch (err) {
      console.error('[CodeStore] Failed to sync chat history:', err);
    } finally {
      if (syncing === run) {
        syncing = null;
        isChatHistoryLoading.value = false;
      }
    }
  }

  /** Reads the project's transcripts into the service and loads the list; a sync already running for the project is joined. */
  function syncChatHistory(): Promise<void> {
    const project = currentProjectId.value;
    if (!project) return Promise.resolve();
    if (syncing?.project === project) return syncing.promise;
    const run = { project, promise: Promise.resolve() };
    syncing = run;
    run.promise = runSync(run);
    return run.promise;
  }

  async function loadChatConversation(conversationId: string, keepSearch = false): Promise<void> {
    const project = currentProjectId.value;
    if (!project) return;
    const turn = ++conversationTurn;
    endOlderPage();
    isChatConversationLoading.value = true;
    loadedCount = 0;
    const stillWanted = () => turn === conversationTurn && isCurrent(project);
    try {
      const limit = keepSearch ? CHAT_SEARCH_PAGE_SIZE : CHAT_PAGE_SIZE;
      const page = await chatHistoryApi.getConversation(project, conversationId, limit, 0);
      if (!stillWanted()) return;
      const { messages, ...conversation } = page;
      const list = Array.isArray(messages) ? messages : [];
      activeChatConversation.value = conversation;
      chatHasMoreMessages.value = page.hasMore === true;
      loadedCount = list.length;
      activeChatMessages.value = list.map(parseChatMessage);
      console.log('[CodeStore] Loaded conversation with', list.length, 'messages, hasMore:', chatHasMoreMessages.value);
    } catch (err) {
      if (!stillWanted()) return;
      console.error('[CodeStore] Failed to load conversation:', err);
      activeChatConversation.value = null;
      activeChatMessages.value = [];
      chatHasMoreMessages.value = false;
    } finally {
      if (turn === conversationTurn) isChatConversationLoading.value = false;
    }
  }

  async function loadMoreChatMessages(): Promise<void> {
    const project = currentProjectId.value;
    const open = activeChatConversation.value;
    if (!project || !open || !chatHasMoreMessages.value || isLoadingMoreMessages.value || isChatConversationLoading.value) return;
    const turn = conversationTurn;
    const mine = ++moreTurn;
    const stillWanted = () => turn === conversationTurn && mine === moreTurn && isCurrent(project);
    isLoadingMoreMessages.value = true;
    try {
      const page = await chatHistoryApi.getConversation(project, open.id, CHAT_PAGE_SIZE, loadedCount);
      if (!stillWanted()) return;
      const messages = Array.isArray(page.messages) ? page.messages : [];
      chatHasMoreMessages.value = page.hasMore === true;
      loadedCount += messages.length;
      const shown = new Set(activeChatMessages.value.map((m) => m.id));
      const older = messages.filter((m) => !shown.has(m.id)).map(parseChatMessage);
      activeChatMessages.value = [...older, ...activeChatMessages.value];
      console.log('[CodeStore] Loaded', older.length, 'more messages, total:', activeChatMessages.value.length);
    } catch (err) {
      if (stillWanted()) console.error('[CodeStore] Failed to load more messages:', err);
    } finally {
      if (mine === moreTurn) isLoadingMoreMessages.value = false;
    }
  }

  const frameTarget = {
    chatHistoryConversations,
    activeChatConversation,
    activeChatMessages,
    listReplaced: () => void listTurn++,
  };

  function connectChatHistoryWs(): void {
    if (!currentProjectId.value || socket) return;
    let ws: WebSocket;
    try {
      ws = new WebSocket(CHAT_HISTORY_WS_URL);
    } catch (err) {
      console.error('[CodeStore] Chat history WebSocket error:', err);
      return;
    }
    socket = ws;
    ws.onopen = () => {
      if (socket !== ws) return;
      console.log('[CodeStore] Chat history WebSocket connected');
      ws.send(JSON.stringify({ type: 'subscribe', projectId: currentProjectId.value }));
    };
    // A socket given up (closed, or left for another project) delivers nothing more.
    ws.onmessage = (event: MessageEvent) => {
      if (socket === ws) handleChatFrame(event.data, frameTarget);
    };
    ws.onclose = () => {
      console.log('[CodeStore] Chat history WebSocket closed');
      if (socket === ws) socket = null;
    };
    ws.onerror = (event: Event) => console.error('[CodeStore] Chat history WebSocket error:', event);
  }

  function disconnectChatHistoryWs(): void {
    const ws = socket;
    socket = null;
    ws?.close(1000);
  }

  /**
   * Syncs the project's history and follows it on the socket. A repository's state is restored
   * while its project may not be the current one yet; then this happens once it becomes current.
   */
  function startChatHistory(project: string): void {
    if (!project) return;
    if (currentProjectId.value !== project) {
      startWhenCurrent = project;
      return;
    }
    startWhenCurrent = null;
    void syncChatHistory();
    connectChatHistoryWs();
  }

  // The socket follows the project: another project closes it, empties the slice and, when a
  // socket was open or a start waits for this project, subscribes anew and reads its conversations.
  watch(
    currentProjectId,
    (project, previous) => {
      if (project === previous) return;
      const wanted = socket !== null || (project !== null && startWhenCurrent === project);
      disconnectChatHistoryWs();
      emptyChatHistory();
      if (wanted && project) {
        connectChatHistoryWs();
        void syncChatHistory();
      }
    },
    { flush: 'sync' },
  );

  return {
    slice: {
      chatHistoryConversations,
      activeChatConversation,
      activeChatMessages,
      chatHasMoreMessages,
      isChatHistoryLoading,
      isChatConversationLoading,
      isLoadingMoreMessages,
      syncChatHistory,
      loadChatConversations,
      loadChatConversation,
      loadMoreChatMessages,
      clearActiveChatConversation,
      connectChatHistoryWs,
      disconnectChatHistoryWs,
    },
    emptyChatHistory,
    startChatHistory,
  };
}

export type ChatHistorySlice = ReturnType<typeof createChatHistorySlice>['slice'];
