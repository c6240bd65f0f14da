import { describe, expect, it } from 'vitest';
import type { TerminalSession } from '../terminalTypes';
import {
  byLastUsed,
  clientsTooltip,
  relativeTime,
  sessionCaption,
  shortenId,
  stateColor,
  stateIcon,
} from './sessionPresentation';
import { popOutAddress } from './popOut';

const session = (fields: Partial<TerminalSession>): TerminalSession => ({
  id: 'term-1',
  name: 'Terminal 1',
  type: 'container',
  state: 'connected',
  createdAt: 0,
  lastUsed: 0,
  ...fields,
});

describe('session presentation', () => {
  it.each([
    ['connected', 'terminal', 'positive'],
    ['connecting', 'sync', 'info'],
    ['error', 'error_outline', 'negative'],
    ['disconnected', 'power_off', 'grey'],
  ] as const)('state %s: %s in %s', (state, icon, color) => {
    expect([stateIcon(state), stateColor(state)]).toEqual([icon, color]);
  });

  it.each([
    ['an error with its text', { state: 'error', error: 'Boom', cwd: '/a/b/c' }, 'Boom'],
    ['an error without text', { state: 'error' }, 'Error'],
    ['a running command', { currentCommand: 'vim', cwd: '/a/b/c' }, 'Running: vim'],
    ['a deep directory', { cwd: '/home/developer/project' }, '.../developer/project'],
    ['a relative directory', { cwd: 'a/b/c' }, '.../b/c'],
    ['a shallow directory', { cwd: '/workspace' }, '/workspace'],
    ['a container session', {}, 'Container'],
    ['a local session', { type: 'local' }, 'Local'],
  ] as const)('caption of %s', (_name, fields, caption) => {
    expect(sessionCaption(session(fields as Partial<TerminalSession>))).toBe(caption);
  });

  it('sorts newest first and words the client count', () => {
    const sessions = [session({ id: 'a', lastUsed: 1 }), session({ id: 'b', lastUsed: 3 }), session({ id: 'c', lastUsed: 2 })];
    expect(byLastUsed(sessions).map((s) => s.id)).toEqual(['b', 'c', 'a']);
    expect([clientsTooltip(1), clientsTooltip(2)]).toEqual(['1 client connected', '2 clients connected']);
  });

  it.each([
    ['123456789012', '123456789012'],
    ['1234567890123', '123456...0123'],
    ['sess-1712345678901-abcdefghijklm', 'sess-1...jklm'],
  ])('shortens %s to %s', (id, shown) => {
    expect(shortenId(id)).toBe(shown);
  });

  const now = 1_700_000_000_000;
  it.each([
    [30_000, 'Just now'],
    [59_999, 'Just now'],
    [90_000, '1 min ago'],
    [5 * 60_000, '5 mins ago'],
    [60 * 60_000, '1 hour ago'],
    [2 * 3_600_000, '2 hours ago'],
    [23.9 * 3_600_000, '23 hours ago'],
  ])('%i ms ago is %s', (ago, text) => {
    expect(relativeTime(now - ago, now)).toBe(text);
  });

  it('a day or more ago is the date', () => {
    expect(relativeTime(now - 86_400_000, now)).toBe(new Date(now - 86_400_000).toLocaleDateString());
  });
});

describe('pop-out address', () => {
  it('carries environment, name, tmux id and session id in this order, form-encoded', () => {
    expect(popOutAddress(session({ id: 'term-9', name: 'app 1 & co', environmentId: 'env', tmuxSessionId: 'sess-1' }))).toBe(
      '/terminal-popup?environmentId=env&name=app+1+%26+co&tmuxSessionId=sess-1&sessionId=term-9',
    );
    expect(popOutAddress(session({ id: 'term-9', name: 'T' }))).toBe('/terminal-popup?environmentId=&name=T&sessionId=term-9');
  });
});
