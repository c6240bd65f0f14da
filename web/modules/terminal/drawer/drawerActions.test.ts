import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';

vi.mock('../../../services', async () => ({
  ...(await vi.importActual<object>('../../../services')),
  ...(await import('../../host/testing/memorySettings')),
}));

const { useDrawerActions } = await import('./drawerActions');
const { useTerminalStore } = await import('../terminalStore');
const { useCodeModuleStore } = await import('../../code/codeStore');
const { useGlobalStore } = await import('../../../app/stores/global');
const { provideCodeSessions } = await import('../../sharedSessions');

beforeEach(() => {
  setActivePinia(createPinia());
  // As the code module provides it when registered.
  provideCodeSessions(() => useCodeModuleStore());
});

describe('drawer actions', () => {
  it.each([
    ['no repository', null],
    ['a repository without an environment', { path: 'me/app', name: 'app', isGitRepo: true }],
  ])('with %s, "Terminal" and "Claude" create nothing', (_case, repository) => {
    useGlobalStore().currentRepository = repository;
    const { createInDrawer } = useDrawerActions();
    createInDrawer('terminal');
    createInDrawer('claude');
    expect([useTerminalStore().sessions, useCodeModuleStore().drawerTerminalIds]).toEqual([[], []]);
  });

  it('"Claude" names the session after the repository, carries the command until it is sent, and opens it as a drawer tab', () => {
    useGlobalStore().currentRepository = { path: 'me/app', name: 'app', isGitRepo: true, environmentId: 'env-1' };
    const { createInDrawer, initialCommandSent } = useDrawerActions();
    createInDrawer('terminal');
    createInDrawer('claude');
    const terminals = useTerminalStore();
    const code = useCodeModuleStore();
    const [plain, claude] = terminals.sessions;
    expect([plain, claude].map((s) => [s!.name, s!.environmentId, s!.initialCommand, !!s!.tmuxSessionId])).toEqual([
      ['app 1', 'env-1', undefined, true],
      ['app 2', 'env-1', 'claude', true],
    ]);
    expect([code.drawerTerminalIds, code.activeDrawerTerminalId, code.contextTab]).toEqual([
      [plain!.id, claude!.id],
      claude!.id,
      'terminals',
    ]);
    initialCommandSent(claude!.id);
    expect(terminals.sessions[1]!.initialCommand).toBeUndefined();
  });

  it('closing a session outside the shell ends its tab and its record, and sends no kill', async () => {
    const fetch = vi.spyOn(globalThis, 'fetch');
    useGlobalStore().currentRepository = { path: 'me/app', name: 'app', isGitRepo: true, environmentId: 'env-1' };
    const { createInDrawer, closeSession } = useDrawerActions();
    createInDrawer('terminal');
    createInDrawer('terminal');
    const terminals = useTerminalStore();
    const [first, second] = terminals.sessions;
    await closeSession(second!);
    expect([
      terminals.sessions.map((s) => s.id),
      useCodeModuleStore().drawerTerminalIds,
      useCodeModuleStore().activeDrawerTerminalId,
    ]).toEqual([[first!.id], [first!.id], first!.id]);
    expect(fetch).not.toHaveBeenCalled();
  });
});
