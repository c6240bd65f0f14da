// The chat-history slice of the code store. The conversations and their socket are not kept yet:
// these are the calls the store makes into it when a repository's state is restored or reset.
export function createChatHistory() {
  async function syncChatHistory(): Promise<void> {}
  function connectChatHistoryWs(): void {}
  function disconnectChatHistoryWs(): void {}
  return { syncChatHistory, connectChatHistoryWs, disconnectChatHistoryWs };
}
