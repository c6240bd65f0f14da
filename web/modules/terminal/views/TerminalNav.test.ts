// The navigation panel mounted alone: the layout never shows an overlay's navigation.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Quasar } from 'quasar';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { installRecordingFetch, type RecordingFetch } from '../../../tests/unit/services/recordingFetch';

vi.mock('../../../services', async () => await import('../../host/testing/memorySettings'));

type Store = ReturnType<typeof import('../terminalStore').useTerminalStore>;
let pinia: Pinia;
let store: Store;
let fetch: RecordingFetch;
let wrapper: VueWrapper;

beforeAll(async () => {
  await import('./TerminalNav.vue');
}, 60_000);

beforeEach(async () => {
  vi.resetModules();
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  pinia = createPinia();
  setActivePinia(pinia);
  store = (await import('../terminalStore')).useTerminalStore();
  const global = (await import('../../../app/stores/global')).useGlobalStore();
  global.currentRepository = { path: 'app', name: 'app', environmentId: 'env-1', isGitRepo: true };
  fetch = installRecordingFetch(() => ({ body: { success: true } }));
});

afterEach(() => {
  wrapper?.unmount();
  delete (window as unknown as Record<string, unknown>).__ZELVO__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function mountNav() {
  const { default: TerminalNav } = await import('./TerminalNav.vue');
  wrapper = mount(TerminalNav, { global: { plugins: [Quasar, pinia] }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

async function rowOf(id: string) {
  const { default: SessionListItem } = await import('../sessions/SessionListItem.vue');
  return wrapper.findAllComponents(SessionListItem).find((row) => row.props('session').id === id)!;
}

const names = () => wrapper.findAll('.session-list-item__name').map((n) => n.text());

describe('TerminalNav', () => {
  it('offers "New Terminal" without sessions; a new terminal is named after the repository, active and in the layout', async () => {
    await mountNav();
    expect(wrapper.text()).toContain('TERMINALS');
    expect(wrapper.find('[data-empty="sessions"]').text()).toContain('No terminals open');
    await wrapper.find('[data-empty="sessions"] button').trigger('click');
    await wrapper.find('[data-action="new-terminal"]').trigger('click');
    await flushPromises();
    expect(store.sessions.map((s) => [s.name, s.environmentId, s.repoName])).toEqual([
      ['app 1', 'env-1', 'app'],
      ['app 2', 'env-1', 'app'],
    ]);
    expect(store.tiledSessionIds).toEqual(store.sessions.map((s) => s.id));
    expect(store.activeSessionId).toBe(store.sessions[1]!.id);
  });

  it('lists newest first with state, caption and clients; a click puts a session into the layout and makes it active', async () => {
    const old = store.createSession({ environmentId: 'env-1', name: 'old', cwd: '/home/developer/project' });
    const other = store.createSession({ environmentId: 'env-1', name: 'other' });
    Object.assign(old, {
      lastUsed: Date.now() + 1000,
      state: 'connected',
      wsClientCount: 2,
      hasRunningProcess: true,
      currentCommand: 'vim',
    });
    Object.assign(other, { state: 'error', error: 'Boom', wsClientCount: 1 });
    store.tiledSessionIds.push(other.id);
    await mountNav();
    expect(names()).toEqual(['old', 'other']);
    const rows = wrapper.findAll('[data-session-row]');
    expect(rows[0]!.text()).toContain('Running: vim');
    expect(rows[1]!.text()).toContain('Boom');
    expect(rows[0]!.find('[data-clients]').classes()).toContain('bg-primary');
    expect(rows[1]!.find('[data-clients]').classes()).toContain('bg-grey');
    expect(rows[0]!.find('.session-list-item__running').exists()).toBe(true);

    await rows[0]!.trigger('click');
    await rows[1]!.trigger('click');
    expect(store.tiledSessionIds).toEqual([other.id, old.id]);
    expect(store.activeSessionId).toBe(other.id);
  });

  it('duplicates into the layout without the repository name, and renames through its dialog', async () => {
    const s = store.createSession({ environmentId: 'env-1', repoName: 'app', cwd: '/w' });
    await mountNav();
    (await rowOf(s.id)).vm.$emit('duplicate');
    await flushPromises();
    const copy = store.sessions[1]!;
    expect([copy.name, copy.environmentId, copy.cwd, copy.repoName]).toEqual(['app 1 (copy)', 'env-1', '/w', undefined]);
    expect(copy.tmuxSessionId).not.toBe(s.tmuxSessionId);
    expect(store.tiledSessionIds).toEqual([copy.id]);

    (await rowOf(s.id)).vm.$emit('rename');
    await flushPromises();
    const input = document.querySelector<HTMLInputElement>('[data-dialog="rename-terminal"] input')!;
    expect(input.value).toBe('app 1');
    input.value = '   ';
    input.dispatchEvent(new Event('input'));
    input.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter' }));
    await flushPromises();
    expect(s.name).toBe('app 1');
    (await rowOf(s.id)).vm.$emit('rename');
    await flushPromises();
    const again = document.querySelector<HTMLInputElement>('[data-dialog="rename-terminal"] input')!;
    again.value = '  build ';
    again.dispatchEvent(new Event('input'));
    again.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter' }));
    await flushPromises();
    expect(store.sessions[0]!.name).toBe('build');
  });

  it.each([
    ['cloud mode removes the session alone', false, 200, [] as string[], false],
    ['native mode ends its tmux session first', true, 200, ['DELETE http://127.0.0.1:4446/terminal/env-1/sessions/TMUX'], false],
    [
      'a failed end is logged, the session still goes',
      true,
      500,
      ['DELETE http://127.0.0.1:4446/terminal/env-1/sessions/TMUX'],
      true,
    ],
  ])('Close: %s', async (_name, native, status, requests, logged) => {
    if (native) (window as unknown as Record<string, unknown>).__ZELVO__ = {};
    fetch.reply(() => ({ status, body: {} }));
    const s = store.createSession({ environmentId: 'env-1' });
    store.tiledSessionIds.push(s.id);
    await mountNav();
    await wrapper.find(`[data-session-row="${s.id}"] [aria-label="Close Terminal"]`).trigger('click');
    await flushPromises();
    expect(fetch.requests.map((r) => `${r.method} ${r.url}`)).toEqual(requests.map((r) => r.replace('TMUX', s.tmuxSessionId!)));
    expect([store.sessions.length, store.tiledSessionIds.length]).toEqual([0, 0]);
    expect(vi.mocked(console.error).mock.calls.some((c) => c[0] === '[TerminalNav] Failed to kill tmux session:')).toBe(logged);
  });
});
