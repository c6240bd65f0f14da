// The chat-history slice of the code store against a fake service of 120 messages and a fake socket:
// paging with ids put in front only once, late answers, the socket following the project, and
// where the store starts and ends it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordedRequest, type RecordingFetch } from '../tests/unit/services/recordingFetch';
import { useCodeModuleStore } from '../modules/code/codeStore';
import { chatHistoryApi } from './chatHistoryApi';
import { CHAT_HISTORY_WS_URL } from './chatHistorySlice';
import type { ChatConversation, ServiceChatMessage } from './chatTypes';

vi.mock('../services/shellWatcher', () => ({
  fileWatcher: { subscribe: async () => undefined, unsubscribe: () => undefined, onFileChange: () => () => undefined },
}));

class FakeSocket {
  static made: FakeSocket[] = [];
  readonly sent: unknown[] = [];
  closedWith: number | undefined;
  onopen: (() => void) | null = null;
  onmessage: ((event: { data: string }) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }
  send(text: string) {
    this.sent.push(JSON.parse(text));
  }
  close(code?: number) {
    this.closedWith = code;
    this.onclose?.();
  }
  opens() {
    this.onopen?.();
  }
  receives(frame: unknown) {
    this.onmessage?.({ data: JSON.stringify(frame) });
  }
}

// The service's conversations: "long" grows as messages are added; pages count back from the newest.
const service = {
  long: [] as ServiceChatMessage[],
  conversations: {} as Record<string, ChatConversation[]>,
};
const wire = (n: number): ServiceChatMessage => ({
  id: `msg-${n}`,
  type: n % 2 ? 'user' : 'assistant',
  content: `Message ${n}`,
  timestamp: new Date(Date.UTC(2025, 2, 12, 8, n)).toISOString(),
  tool_calls: null,
  tool_results: null,
});
const ids = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `msg-${from + i}`);

function answer(req: RecordedRequest) {
  const url = new URL(req.url);
  const [, , project, kind, id] = url.pathname.split('/');
  if (url.pathname.endsWith('/db/query')) return { body: { rows: [] } };
  if (kind === 'sync') return { body: { success: true } };
  if (kind === 'conversations') return { body: service.conversations[project!] ?? [] };
  if (kind === 'conversation') {
    const messages = id === 'long' ? service.long : [{ ...wire(1), id: `${id}-1` }];
    const limit = Number(url.searchParams.get('limit'));
    const offset = Number(url.searchParams.get('offset'));
    const end = messages.length - offset;
    const page = messages.slice(Math.max(0, end - limit), Math.max(0, end));
    const conversation = { id, summary: `About ${id}`, started_at: null, ended_at: null, message_count: messages.length };
    return { body: { ...conversation, messages: page, hasMore: offset + page.length < messages.length } };
  }
  if (url.pathname.endsWith('/tree')) return { body: { entries: [] } };
  if (url.pathname.endsWith('/status')) return { body: { staged: [], unstaged: [], untracked: [] } };
  if (url.pathname.endsWith('/submodules')) return { body: { submodules: [] } };
  return { body: {} };
}

let fetches: RecordingFetch;
let store: ReturnType<typeof useCodeModuleStore>;
// Requests held back until the test lets them through.
let held: Array<{ req: RecordedRequest; release: () => void }>;
let hold: (req: RecordedRequest) => boolean;
let failing: (req: RecordedRequest) => boolean;

const settle = () => new Promise((r) => setTimeout(r, 0));
const chatRequests = () =>
  fetches.requests
    .filter((r) => r.url.includes('/chat-history/'))
    .map((r) => `${r.method} ${new URL(r.url).pathname}${new URL(r.url).search}`);
const shownIds = () => store.activeChatMessages.map((m) => m.id);
const sockets = () => FakeSocket.made;
const page = (project: string, id: string, limit: number, offset: number) =>
  `GET /chat-history/${project}/conversation/${id}?limit=${limit}&offset=${offset}`;

beforeEach(() => {
  setActivePinia(createPinia());
  FakeSocket.made = [];
  vi.stubGlobal('WebSocket', FakeSocket);
  service.long = Array.from({ length: 120 }, (_, i) => wire(i + 1));
  service.conversations = {
    one: [{ id: 'long', summary: 'A long conversation', started_at: null, ended_at: null, message_count: 120 }],
    two: [{ id: 'second', summary: 'Of project two', started_at: null, ended_at: null, message_count: 1 }],
  };
  held = [];
  hold = () => false;
  failing = () => false;
  fetches = installRecordingFetch(async (req) => {
    if (hold(req)) await new Promise<void>((release) => held.push({ req, release }));
    if (failing(req)) return { status: 500, body: { error: 'Broken' } };
    return answer(req);
  });
  store = useCodeModuleStore();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('paging', () => {
  beforeEach(() => {
    store.currentProjectId = 'one';
  });

  it('opens on the newest 50, then goes back 50 at a time until the service has no more', async () => {
    await store.loadChatConversation('long');
    expect([shownIds(), store.chatHasMoreMessages, store.activeChatConversation?.summary]).toEqual([
      ids(71, 120),
      true,
      'About long',
    ]);
    await store.loadMoreChatMessages();
    expect([shownIds(), store.chatHasMoreMessages]).toEqual([ids(21, 120), true]);
    await store.loadMoreChatMessages();
    expect([shownIds(), store.chatHasMoreMessages]).toEqual([ids(1, 120), false]);
    // Nothing more to ask for.
    await store.loadMoreChatMessages();
    expect(chatRequests()).toEqual([page('one', 'long', 50, 0), page('one', 'long', 50, 50), page('one', 'long', 50, 100)]);
  });

  it('an older page drops the ids that came on the socket meanwhile, so every message shows once, in order', async () => {
    store.connectChatHistoryWs();
    sockets()[0]!.opens();
    await store.loadChatConversation('long');
    service.long.push(wire(121), wire(122));
    sockets()[0]!.receives({
      type: 'messages_added',
      conversationId: 'long',
      conversation: { message_count: 122, summary: '', ended_at: wire(122).timestamp },
      messages: [wire(121), wire(122)],
    });
    expect(shownIds()).toEqual(ids(71, 122));
    // Offset 50 from the newest is now msg-72 back to msg-23: msg-71 and msg-72 are already shown.
    await store.loadMoreChatMessages();
    expect(shownIds()).toEqual(ids(23, 122));
    await store.loadMoreChatMessages();
    expect([shownIds(), store.chatHasMoreMessages, store.activeChatConversation?.message_count]).toEqual([
      ids(1, 122),
      false,
      122,
    ]);
  });

  it('a conversation opened from a search asks for up to 10000 messages at once', async () => {
    await store.loadChatConversation('long', true);
    expect([chatRequests(), shownIds().length, store.chatHasMoreMessages]).toEqual([[page('one', 'long', 10000, 0)], 120, false]);
  });

  it('a failed first read leaves no conversation open; a failed older page changes nothing', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await store.loadChatConversation('long');
    failing = (req) => req.url.includes('offset=50');
    await store.loadMoreChatMessages();
    expect([shownIds(), store.chatHasMoreMessages, store.isLoadingMoreMessages]).toEqual([ids(71, 120), true, false]);
    failing = () => true;
    await store.loadChatConversation('long');
    expect([store.activeChatConversation, shownIds(), store.chatHasMoreMessages, store.isChatConversationLoading]).toEqual([
      null,
      [],
      false,
      false,
    ]);
    expect(errors.mock.calls.map((c) => c[0])).toEqual([
      '[CodeStore] Failed to load more messages:',
      '[CodeStore] Failed to load conversation:',
    ]);
  });

  it('closing the conversation forgets it and its paging', async () => {
    await store.loadChatConversation('long');
    await store.loadMoreChatMessages();
    store.clearActiveChatConversation();
    expect([store.activeChatConversation, shownIds(), store.chatHasMoreMessages]).toEqual([null, [], false]);
    await store.loadChatConversation('long');
    await store.loadMoreChatMessages();
    expect(chatRequests().slice(-2)).toEqual([page('one', 'long', 50, 0), page('one', 'long', 50, 50)]);
  });
});

describe('late answers', () => {
  beforeEach(() => {
    store.currentProjectId = 'one';
  });

  it('an older page of A that answers after B was opened is dropped', async () => {
    await store.loadChatConversation('long');
    hold = (req) => req.url.includes('offset=50');
    const older = store.loadMoreChatMessages();
    await settle();
    expect(store.isLoadingMoreMessages).toBe(true);
    hold = () => false;
    await store.loadChatConversation('b');
    held[0]!.release();
    await older;
    expect([store.activeChatConversation?.id, shownIds(), store.isLoadingMoreMessages]).toEqual(['b', ['b-1'], false]);
  });

  it('of two opens answered out of order, the later one stays', async () => {
    hold = (req) => req.url.includes('/conversation/a?');
    const first = store.loadChatConversation('a');
    await settle();
    hold = () => false;
    await store.loadChatConversation('b');
    held[0]!.release();
    await first;
    expect([store.activeChatConversation?.id, shownIds(), store.isChatConversationLoading]).toEqual(['b', ['b-1'], false]);
  });

  it('an open answered after the conversation was closed leaves it closed', async () => {
    hold = () => true;
    const open = store.loadChatConversation('a');
    await settle();
    store.clearActiveChatConversation();
    held[0]!.release();
    await open;
    expect([store.activeChatConversation, store.isChatConversationLoading]).toEqual([null, false]);
  });

  it('no older page is asked for while another conversation is being opened', async () => {
    await store.loadChatConversation('long');
    hold = () => true;
    const open = store.loadChatConversation('b');
    await store.loadMoreChatMessages();
    held[0]!.release();
    await open;
    expect(chatRequests().slice(-1)).toEqual([page('one', 'b', 50, 0)]);
  });

  it('answers for the project left behind are not shown for the next one', async () => {
    hold = () => true;
    const sync = store.syncChatHistory();
    const open = store.loadChatConversation('long');
    await settle();
    store.currentProjectId = 'two';
    for (const h of held) h.release();
    await Promise.all([sync, open]);
    await settle();
    expect([store.chatHistoryConversations, store.activeChatConversation, store.isChatHistoryLoading]).toEqual([[], null, false]);
    expect(chatRequests()).toEqual(['POST /chat-history/one/sync', page('one', 'long', 50, 0)]);
  });

  it('of two list reads, the later one stays', async () => {
    hold = () => true;
    const first = store.loadChatConversations();
    await settle();
    service.conversations.one = [...service.conversations.one!, { id: 'new', summary: 'New', message_count: 1 }];
    const second = store.loadChatConversations();
    await settle();
    held[1]!.release();
    await second;
    service.conversations.one = [];
    held[0]!.release();
    await first;
    expect(store.chatHistoryConversations.map((c) => c.id)).toEqual(['long', 'new']);
  });
});

describe('sync', () => {
  it('posts the sync, then loads the list; a sync already running is joined', async () => {
    store.currentProjectId = 'one';
    hold = (req) => req.url.endsWith('/sync');
    const first = store.syncChatHistory();
    const second = store.syncChatHistory();
    await settle();
    expect(store.isChatHistoryLoading).toBe(true);
    held[0]!.release();
    await Promise.all([first, second]);
    expect([chatRequests(), store.chatHistoryConversations.map((c) => c.id), store.isChatHistoryLoading]).toEqual([
      ['POST /chat-history/one/sync', 'GET /chat-history/one/conversations'],
      ['long'],
      false,
    ]);
  });

  it('a failed list keeps the one shown', async () => {
    store.currentProjectId = 'one';
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await store.loadChatConversations();
    failing = () => true;
    await store.syncChatHistory();
    await store.loadChatConversations();
    expect(store.chatHistoryConversations.map((c) => c.id)).toEqual(['long']);
    expect(errors.mock.calls.map((c) => c[0])).toEqual([
      '[CodeStore] Failed to sync chat history:',
      '[CodeStore] Failed to load conversations:',
    ]);
  });

  it('without a project nothing is asked for and no socket opens', async () => {
    await Promise.all([
      store.syncChatHistory(),
      store.loadChatConversations(),
      store.loadChatConversation('long'),
      store.loadMoreChatMessages(),
    ]);
    store.connectChatHistoryWs();
    expect([chatRequests(), sockets()]).toEqual([[], []]);
  });
});

describe('the socket', () => {
  it('opens once at the fixed address, subscribes with the project, and is not reopened after the service closes it', async () => {
    store.currentProjectId = 'one';
    store.connectChatHistoryWs();
    store.connectChatHistoryWs();
    expect(sockets().map((s) => s.url)).toEqual([CHAT_HISTORY_WS_URL]);
    const socket = sockets()[0]!;
    socket.opens();
    expect(socket.sent).toEqual([{ type: 'subscribe', projectId: 'one' }]);
    socket.close();
    socket.receives({ type: 'conversation_added', conversations: service.conversations.two });
    await settle();
    expect([sockets().length, store.chatHistoryConversations]).toEqual([1, []]);
    // Only a new connect opens another.
    store.connectChatHistoryWs();
    expect(sockets()).toHaveLength(2);
  });

  it('follows the project: the old socket closes, the slice empties, a new one subscribes, and old frames reach nothing', async () => {
    await store.init('one');
    store.connectChatHistoryWs();
    const old = sockets()[0]!;
    old.opens();
    await store.loadChatConversations();
    await store.loadChatConversation('long');
    expect(store.chatHistoryConversations.map((c) => c.id)).toEqual(['long']);

    const switching = store.init('two');
    expect([old.closedWith, store.chatHistoryConversations, store.activeChatConversation, shownIds()]).toEqual([
      1000,
      [],
      null,
      [],
    ]);
    await switching;
    const next = sockets()[1]!;
    next.opens();
    expect(next.sent).toEqual([{ type: 'subscribe', projectId: 'two' }]);
    await vi.waitFor(() => expect(store.chatHistoryConversations.map((c) => c.id)).toEqual(['second']));
    expect(chatRequests().slice(-2)).toEqual(['POST /chat-history/two/sync', 'GET /chat-history/two/conversations']);

    old.receives({ type: 'conversation_added', conversations: service.conversations.one });
    next.receives({
      type: 'messages_added',
      conversationId: 'second',
      conversation: { message_count: 2, summary: '', ended_at: null },
      messages: [],
    });
    expect(store.chatHistoryConversations.map((c) => [c.id, c.message_count])).toEqual([['second', 2]]);
  });

  it('a project change without a socket empties the slice and opens none', async () => {
    store.currentProjectId = 'one';
    await store.loadChatConversations();
    store.currentProjectId = 'two';
    expect([store.chatHistoryConversations, sockets()]).toEqual([[], []]);
  });
});

describe('in the code store', () => {
  it('restoring a saved state syncs and connects; restoring none does neither', async () => {
    await store.init('one');
    await store.importRepoState(null, 'one');
    expect([chatRequests(), sockets().length]).toEqual([[], 0]);
    await store.importRepoState({ openFiles: [], contextTab: 'history' }, 'one');
    await vi.waitFor(() => expect(store.chatHistoryConversations.map((c) => c.id)).toEqual(['long']));
    expect([chatRequests(), sockets().length, store.contextTab]).toEqual([
      ['POST /chat-history/one/sync', 'GET /chat-history/one/conversations'],
      1,
      'history',
    ]);
  });

  it('a state restored before its project is current starts the history once the project becomes current', async () => {
    await store.importRepoState({ openFiles: [], contextTab: 'history' }, 'one');
    expect([chatRequests(), sockets().length]).toEqual([[], 0]);
    await store.init('one');
    await vi.waitFor(() => expect(store.chatHistoryConversations.map((c) => c.id)).toEqual(['long']));
    sockets()[0]!.opens();
    expect([chatRequests(), sockets().map((s) => s.sent)]).toEqual([
      ['POST /chat-history/one/sync', 'GET /chat-history/one/conversations'],
      [[{ type: 'subscribe', projectId: 'one' }]],
    ]);
  });

  it('a switch whose restore runs before its init ends with one socket and one sync, for the new project', async () => {
    await store.init('one');
    await store.importRepoState({ openFiles: [] }, 'one');
    await vi.waitFor(() => expect(store.chatHistoryConversations).toHaveLength(1));
    await store.importRepoState({ openFiles: [] }, 'two');
    await store.init('two');
    await vi.waitFor(() => expect(store.chatHistoryConversations.map((c) => c.id)).toEqual(['second']));
    expect([sockets().map((s) => s.closedWith), chatRequests().filter((r) => r.includes('/two/'))]).toEqual([
      [1000, undefined],
      ['POST /chat-history/two/sync', 'GET /chat-history/two/conversations'],
    ]);
  });

  it('a waiting start is forgotten when another project or none becomes current', async () => {
    await store.importRepoState({ openFiles: [] }, 'one');
    store.reset();
    await store.init('one');
    await store.importRepoState({ openFiles: [] }, 'two');
    store.currentProjectId = 'three';
    store.currentProjectId = 'two';
    await settle();
    expect([chatRequests(), sockets()]).toEqual([[], []]);
  });

  it('reset closes the socket and empties the slice', async () => {
    await store.init('one');
    await store.importRepoState({ openFiles: [] }, 'one');
    await vi.waitFor(() => expect(store.chatHistoryConversations).toHaveLength(1));
    await store.loadChatConversation('long');
    store.reset();
    expect([
      sockets()[0]!.closedWith,
      store.chatHistoryConversations,
      store.activeChatConversation,
      shownIds(),
      sockets().length,
    ]).toEqual([1000, [], null, [], 1]);
  });
});

describe('service calls', () => {
  it('put ids into the path URL-encoded and the search text into q', async () => {
    await chatHistoryApi.getConversation('env 1', 'a/../b', 10, 20);
    await chatHistoryApi.searchConversations('env#1', '100% snake_case & more');
    await chatHistoryApi.sync('é');
    expect(fetches.requests.map((r) => `${r.method} ${r.url.replace(/^https?:\/\/[^/]+/, '')}`)).toEqual([
      'GET /chat-history/env%201/conversation/a%2F..%2Fb?limit=10&offset=20',
      'GET /chat-history/env%231/search?q=100%25%20snake_case%20%26%20more',
      'POST /chat-history/%C3%A9/sync',
    ]);
  });
});
