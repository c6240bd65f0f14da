// The conversation list's search: one request per pause in typing, answers older than the text
// dropped, no request without an environment, and the texts of the list and its empty states.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Quasar } from 'quasar';
import { createPinia, setActivePinia } from 'pinia';
import { installRecordingFetch, type RecordedRequest, type RecordingFetch } from '../tests/unit/services/recordingFetch';
import { useGlobalStore } from '../app/stores/global';
import { useCodeModuleStore } from '../modules/code/codeStore';
import ChatConversationListView from './ChatConversationListView.vue';
import type { ChatConversation } from './chatTypes';

const conversation = (id: string, summary: string, message_count = 3): ChatConversation => ({
  id,
  summary,
  started_at: '2025-03-12T08:00:00.000Z',
  ended_at: '2025-03-12T09:00:00.000Z',
  message_count,
});

let fetches: RecordingFetch;
let held: Array<{ req: RecordedRequest; release: () => void }>;
let wrapper: VueWrapper;

const searches = () => fetches.requests.filter((r) => r.url.includes('/search')).map((r) => new URL(r.url).searchParams.get('q'));
const shown = () => wrapper.findAll('[data-conversation]').map((c) => c.attributes('data-conversation'));
const state = () =>
  wrapper.find('[data-chat="loading"]').exists() ? 'loading' : wrapper.find('[data-chat="empty"]').exists() ? 'empty' : 'list';

async function type(text: string): Promise<void> {
  await wrapper.get('input[data-chat="search"]').setValue(text);
}
async function wait(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
  await flushPromises();
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  setActivePinia(createPinia());
  vi.spyOn(console, 'log').mockImplementation(() => {});
  held = [];
  fetches = installRecordingFetch(async (req) => {
    const q = new URL(req.url).searchParams.get('q') ?? '';
    if (q.startsWith('slow')) await new Promise<void>((release) => held.push({ req, release }));
    if (q === 'broken') return { status: 500, body: { error: 'Broken' } };
    return { body: [conversation(`found-${q.replace(/\s+/g, '-')}`, `About ${q}`)] };
  });
  useGlobalStore().currentRepository = { path: 'env-1', name: 'one', environmentId: 'env-1' };
  const store = useCodeModuleStore();
  store.chatHistoryConversations = [conversation('named', 'Named one', 7), conversation('untitled', '', 2)];
  wrapper = mount(ChatConversationListView, { global: { plugins: [Quasar] } });
});

afterEach(() => {
  wrapper.unmount();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the conversation list', () => {
  it('shows the title or "Untitled Conversation" and the message count', () => {
    const items = wrapper
      .findAll('[data-conversation]')
      .map((c) => [c.get('.chat-list__summary').text(), c.findAll('.chat-list__meta span').at(-1)?.text()]);
    expect(items).toEqual([
      ['Named one', '7 msgs'],
      ['Untitled Conversation', '2 msgs'],
    ]);
    expect(wrapper.text()).toContain('CHAT HISTORY');
  });

  it('two words typed within 300 ms send one request, for both', async () => {
    await type('deploy');
    await wait(200);
    await type('deploy script ');
    expect(state()).toBe('loading');
    await wait(299);
    expect(searches()).toEqual([]);
    await wait(1);
    expect([searches(), shown(), state()]).toEqual([['deploy script'], ['found-deploy-script'], 'list']);
  });

  it('an answer that comes back after the text changed is dropped', async () => {
    await type('slow one');
    await wait(300);
    await type('fast');
    await wait(300);
    held[0]!.release();
    await flushPromises();
    expect([searches(), shown()]).toEqual([['slow one', 'fast'], ['found-fast']]);
  });

  it('emptying the text shows the store’s list again', async () => {
    await type('fast');
    await wait(300);
    await wrapper.get('[data-chat="clear-search"]').trigger('click');
    expect([shown(), state()]).toEqual([['named', 'untitled'], 'list']);
  });

  it('a failed search shows "No matches found"', async () => {
    await type('broken');
    await wait(300);
    expect([state(), wrapper.get('[data-chat="empty"]').text()]).toEqual(['empty', 'chatNo matches found']);
  });

  it('without an environment it waits, asks nothing, and shows the list it showed before', async () => {
    useGlobalStore().currentRepository = { path: 'plain', name: 'plain' };
    await flushPromises();
    await type('deploy');
    expect(state()).toBe('loading');
    await wait(300);
    expect([searches(), state(), shown()]).toEqual([[], 'list', ['named', 'untitled']]);
  });

  it('shows "No conversations" when the store has none', async () => {
    useCodeModuleStore().chatHistoryConversations = [];
    await flushPromises();
    expect(wrapper.get('[data-chat="empty"]').text()).toBe('chatNo conversations');
  });

  it('tells which conversation was chosen, with the search text', async () => {
    await type('fast');
    await wait(300);
    await wrapper.get('[data-conversation="found-fast"]').trigger('click');
    expect(wrapper.emitted('open')).toEqual([['found-fast', 'fast']]);
  });
});
