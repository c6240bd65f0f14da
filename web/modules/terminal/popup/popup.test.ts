import { afterEach, describe, expect, it } from 'vitest';
import type { TerminalSession } from '../terminalTypes';
import { TOKEN_EXPIRY_STORAGE_KEY, TOKEN_STORAGE_KEY } from '../tokenStorage';
import { addressWithoutCommand, popBackPayload, readPopupQuery, reattachedSession, trustedCommand } from './popupQuery';
import { unexpiredToken } from './popupToken';

const ORIGIN = 'http://localhost:4446';
const openerAt = (origin: string) => ({ location: { origin } }) as unknown as Window;
const foreignOpener = {
  get location(): Location {
    throw new DOMException('Blocked a frame from accessing a cross-origin frame.', 'SecurityError');
  },
} as unknown as Window;

describe('the pop-out query', () => {
  it('reads texts, the first of a repeated key, and leaves empty and missing keys out', () => {
    expect(
      readPopupQuery({ environmentId: ['env', 'other'], name: '', tmuxSessionId: null, sessionId: 'term-1', command: 'ls' }),
    ).toEqual({
      environmentId: 'env',
      name: undefined,
      tmuxSessionId: undefined,
      sessionId: 'term-1',
      command: 'ls',
    });
  });

  it.each([
    ['an opener of this origin', openerAt(ORIGIN), 'npm test'],
    ['no opener', null, undefined],
    ['an opener of another origin that can be read', openerAt('https://example.com'), undefined],
    ['an opener of another origin that cannot be read', foreignOpener, undefined],
  ] as const)('the command is typed with %s', (_case, opener, typed) => {
    expect(trustedCommand({ environmentId: 'env', command: 'npm test' }, opener, ORIGIN)).toBe(typed);
  });

  it('no command, nothing to type, whoever opened the page', () => {
    expect(trustedCommand({ environmentId: 'env' }, openerAt(ORIGIN), ORIGIN)).toBeUndefined();
  });

  it.each([
    ['/terminal-popup?environmentId=e&command=rm+-rf+x&name=T', '/terminal-popup?environmentId=e&name=T'],
    ['/terminal-popup?command=a&command=b#end', '/terminal-popup#end'],
    ['/terminal-popup?environmentId=e', null],
  ])('the address %s loses its command', (address, cleaned) => {
    expect(addressWithoutCommand(ORIGIN + address)).toBe(cleaned);
  });

  const pageSession = { name: 'Page Session', tmuxSessionId: 'sess-page' } as TerminalSession;
  it.each([
    [
      "the query's tmux id and name",
      { environmentId: 'env', tmuxSessionId: 'sess-q', name: 'Q' },
      pageSession,
      { tmuxSessionId: 'sess-q', environmentId: 'env', name: 'Q' },
    ],
    [
      "the page session's tmux id and name when the query has none",
      { environmentId: 'env' },
      pageSession,
      { tmuxSessionId: 'sess-page', environmentId: 'env', name: 'Page Session' },
    ],
    [
      '"Terminal" without any name',
      { environmentId: 'env' },
      undefined,
      { tmuxSessionId: undefined, environmentId: 'env', name: 'Terminal' },
    ],
  ] as const)('Pop Back carries %s', (_case, query, session, payload) => {
    expect(popBackPayload(query, session)).toEqual(payload);
  });

  it('a reattached record is a disconnected container session of the tmux session, named "Terminal" by default', () => {
    expect(reattachedSession('popup-1-abc', { environmentId: 'env', tmuxSessionId: 'sess-1' }, 42)).toEqual({
      id: 'popup-1-abc',
      name: 'Terminal',
      type: 'container',
      environmentId: 'env',
      state: 'disconnected',
      createdAt: 42,
      lastUsed: 42,
      tmuxSessionId: 'sess-1',
    });
  });
});

describe('the pop-out token', () => {
  afterEach(() => localStorage.clear());
  const now = 1_700_000_000_000;
  it.each([
    ["one minute before expiry (inside the store's margin)", 'tok', String(now + 60_500), { token: 'tok', secondsLeft: 60 }],
    ['at expiry', 'tok', String(now), null],
    ['without its expiry', 'tok', null, null],
    ['with an expiry that is no number', 'tok', 'soon', null],
    ['without a token', null, String(now + 60_000), null],
  ] as const)('is taken %s', (_case, token, expiry, taken) => {
    if (token !== null) localStorage.setItem(TOKEN_STORAGE_KEY, token);
    if (expiry !== null) localStorage.setItem(TOKEN_EXPIRY_STORAGE_KEY, expiry);
    expect(unexpiredToken(localStorage, now)).toEqual(taken);
  });
});
