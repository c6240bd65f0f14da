import { describe, expect, it } from 'vitest';
import type { TerminalSession } from '../terminalTypes';
import { drawerSections, listLook, sessionsOutsideDrawer, tabLook } from './drawerRules';
import { isClaudeSession } from '../sessions/sessionPresentation';

const session = (fields: Partial<TerminalSession>): TerminalSession => ({
  id: 'term-1',
  name: 'Terminal 1',
  type: 'container',
  state: 'connected',
  createdAt: 0,
  lastUsed: 0,
  ...fields,
});

describe('the Claude rule', () => {
  it.each([
    ['named Claude Review, disconnected', { name: 'Claude Review', state: 'disconnected' }, true],
    ['named in capitals, in error', { name: 'MY CLAUDE', state: 'error' }, true],
    ['running claude under another name', { name: 'Terminal 2', currentCommand: 'node /usr/bin/Claude --resume' }, true],
    ['a plain terminal', { name: 'app 1', currentCommand: 'vim' }, false],
    ['a name that only comes close', { name: 'clau de' }, false],
  ] as const)('%s', (_case, fields, claude) => {
    const s = session(fields as Partial<TerminalSession>);
    expect(isClaudeSession(s)).toBe(claude);
    // The Claude look wins over the state's; others keep the state's in the list and grey in tabs.
    expect(listLook(s)).toEqual(claude ? { icon: 'smart_toy', color: 'purple' } : { icon: 'terminal', color: 'positive' });
    expect(tabLook(s)).toEqual(claude ? { icon: 'smart_toy', color: 'purple' } : { icon: 'terminal', color: 'grey' });
  });

  it('a tab whose session is gone looks like a plain terminal', () => {
    expect(tabLook(undefined)).toEqual({ icon: 'terminal', color: 'grey' });
  });
});

describe('the list sections', () => {
  const sessions = [
    session({ id: 'a', environmentId: 'env-1', lastUsed: 1 }),
    session({ id: 'b', environmentId: 'env-2', lastUsed: 5 }),
    session({ id: 'c', environmentId: 'env-1', lastUsed: 3 }),
    session({ id: 'd', type: 'local', lastUsed: 4 }),
  ];
  const shown = (repository: Parameters<typeof drawerSections>[1]) =>
    drawerSections(sessions, repository).map((s) => [s.title, s.sessions.map((x) => x.id).join(',')]);

  it.each([
    [
      'the repository first, then every other environment',
      { name: 'app', environmentId: 'env-1' },
      [
        ['app', 'c,a'],
        ['Other', 'b,d'],
      ],
    ],
    [
      'a repository without a name',
      { name: '', environmentId: 'env-1' },
      [
        ['Current Repository', 'c,a'],
        ['Other', 'b,d'],
      ],
    ],
    ['a repository with no sessions of its own', { name: 'app', environmentId: 'env-9' }, [['Other', 'b,d,c,a']]],
    ['a repository without an environment', { name: 'app' }, [['Other', 'b,d,c,a']]],
    ['no repository', null, [['Other', 'b,d,c,a']]],
  ] as const)('%s', (_case, repository, sections) => {
    expect(shown(repository)).toEqual(sections);
  });

  it('with only the repository\'s sessions there is no "Other", and without sessions no section', () => {
    expect(drawerSections(sessions.slice(0, 1), { name: 'app', environmentId: 'env-1' }).map((s) => s.title)).toEqual(['app']);
    expect(drawerSections([], { name: 'app', environmentId: 'env-1' })).toEqual([]);
  });

  it('"Open Existing" offers the sessions that are not drawer tabs, newest first', () => {
    expect(sessionsOutsideDrawer(sessions, ['c', 'zz']).map((s) => s.id)).toEqual(['b', 'd', 'a']);
    expect(sessionsOutsideDrawer(sessions, ['a', 'b', 'c', 'd'])).toEqual([]);
  });
});
