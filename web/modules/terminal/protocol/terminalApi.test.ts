import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installRecordingFetch, type RecordingFetch } from '../../../tests/unit/services/recordingFetch';
import {
  detectTools,
  fetchTmuxSessionList,
  killTmuxSession,
  listAllTmuxSessions,
  requestContainerMounts,
  requestContainerStart,
  requestContainerStop,
  requestTerminalToken,
} from './terminalApi';

let fetch: RecordingFetch;

beforeEach(() => {
  fetch = installRecordingFetch();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('requestTerminalToken', () => {
  it('posts to the container service with the GitHub token and no body', async () => {
    fetch.reply(() => ({ body: { token: 't', expiresIn: 3600 } }));
    await expect(requestTerminalToken('gh')).resolves.toEqual({ token: 't', expiresIn: 3600 });
    expect(fetch.last()).toMatchObject({ url: 'http://localhost:4446/terminal/token', method: 'POST', body: undefined });
    expect(fetch.last().headers).toEqual({ 'content-type': 'application/json', 'x-github-token': 'gh' });
  });

  const failures: [string, { status: number; body?: unknown; text?: string }, string][] = [
    ['error', { status: 401, body: { error: 'Bad token' } }, 'Bad token'],
    ['message', { status: 401, body: { message: 'Nope' } }, 'Nope'],
    ['neither', { status: 500, body: {} }, 'Failed to get terminal token'],
    ['no JSON', { status: 502, text: '<html>' }, 'Request failed'],
  ];
  it.each(failures)('a failed answer (%s)', async (_name, reply, text) => {
    fetch.reply(() => reply);
    await expect(requestTerminalToken('gh')).rejects.toThrow(new Error(text));
  });
});

describe('the session list', () => {
  const entry = { id: 'sess-1', name: '', clientCount: 0 };
  const cases: [string, () => { status?: number; body?: unknown; text?: string }, unknown][] = [
    ['a list', () => ({ body: [entry, { name: 'no id' }] }), [entry]],
    ['a failed answer', () => ({ status: 500, body: { error: 'x' } }), null],
    ['a body that is no list', () => ({ body: { sessions: [] } }), null],
    ['no JSON', () => ({ text: 'oops' }), null],
    [
      'a network failure',
      () => {
        throw new TypeError('Failed to fetch');
      },
      null,
    ],
  ];
  it.each(cases)('%s', async (_name, reply, expected) => {
    fetch.reply(reply);
    await expect(fetchTmuxSessionList()).resolves.toEqual(expected);
    await expect(listAllTmuxSessions()).resolves.toEqual(expected ?? []);
    expect(fetch.last().url).toBe('http://127.0.0.1:4446/terminal/all-sessions');
  });
});

describe('ids in paths', () => {
  it('are encoded, so a crafted id cannot reach another endpoint', async () => {
    fetch.reply(() => ({ status: 200, body: {} }));
    await expect(killTmuxSession('../../containers/E', 'x/../y')).resolves.toBe(true);
    expect(fetch.last()).toMatchObject({
      method: 'DELETE',
      url: 'http://127.0.0.1:4446/terminal/..%2F..%2Fcontainers%2FE/sessions/x%2F..%2Fy',
    });
    await requestContainerStop('a/b');
    await requestContainerMounts('a/b', [{ hostPath: '~/.ssh', containerPath: '/home/developer/.ssh', readOnly: true }]);
    await requestContainerStart('a/b');
    expect(fetch.requests.slice(1).map((r) => `${r.method} ${r.url}`)).toEqual([
      'POST http://localhost:4446/containers/a%2Fb/stop',
      'PUT http://localhost:4446/containers/a%2Fb/mounts',
      'POST http://localhost:4446/containers/a%2Fb/start',
    ]);
    expect(fetch.last().body).toBeUndefined();
    expect(fetch.requests[2]!.body).toEqual({
      mounts: [{ hostPath: '~/.ssh', containerPath: '/home/developer/.ssh', readOnly: true }],
    });
  });

  it('killTmuxSession never fails: a refused id, a 404 and a network failure give false', async () => {
    await expect(killTmuxSession('..', 's')).resolves.toBe(false);
    expect(fetch.requests).toHaveLength(0);
    fetch.reply(() => ({ status: 404, body: { error: 'gone' } }));
    await expect(killTmuxSession('p', 's')).resolves.toBe(false);
    fetch.reply(() => {
      throw new TypeError('Failed to fetch');
    });
    await expect(killTmuxSession('p', 's')).resolves.toBe(false);
  });
});

describe('tool detection', () => {
  it('posts the tools and reads the available ids', async () => {
    fetch.reply(() => ({ body: { available: ['ssh', 5, 'gh'] } }));
    const tools = [{ id: 'ssh', mounts: [{ hostPath: '~/.ssh', containerPath: '/home/developer/.ssh', readOnly: true }] }];
    await expect(detectTools({ tools })).resolves.toEqual(['ssh', 'gh']);
    expect(fetch.last()).toMatchObject({ url: 'http://localhost:4446/tools/detect', method: 'POST', body: { tools } });
    fetch.reply(() => ({ body: {} }));
    await expect(detectTools({ tools })).resolves.toEqual([]);
    fetch.reply(() => ({ status: 500, body: { error: 'x' } }));
    await expect(detectTools({ tools })).rejects.toThrow(new Error('Failed to detect tools'));
  });
});
