import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { classifyProxyFrame, handshakeFrame, inputFrame, resizeFrame, type ProxyServerFrame } from './proxyFrames';
import { classifyLocalFrame, resizeMessage, startMessage } from './localFrames';
import { localSocketUrl, maskToken, pathSegment, proxySocketUrl } from './addresses';

const bytes = (...parts: (number | string)[]) =>
  new Uint8Array(parts.flatMap((p) => (typeof p === 'number' ? [p] : [...new TextEncoder().encode(p)])));

let warnings: string[];
let logs: string[];

beforeEach(() => {
  warnings = [];
  logs = [];
  vi.spyOn(console, 'warn').mockImplementation((...a: unknown[]) => void warnings.push(a.join(' ')));
  vi.spyOn(console, 'log').mockImplementation((...a: unknown[]) => void logs.push(a.join(' ')));
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('proxy frames from the server', () => {
  const output = (text: string): ProxyServerFrame => ({ kind: 'output', text });
  const count = (n: number): ProxyServerFrame => ({ kind: 'clientCount', count: n });
  const ignored: ProxyServerFrame = { kind: 'ignored' };
  const cases: [string, string | Uint8Array, ProxyServerFrame, string?][] = [
    ['empty text', '', ignored],
    ['text "0" alone', '0', output('')],
    ['text "0ls"', '0ls', output('ls')],
    ['a brace that is no JSON', '{oops', output('{oops')],
    ['JSON of another type', '{"type":"info","x":1}', output('{"type":"info","x":1}')],
    ['a server error', '{"type":"error","message":"No such environment"}', { kind: 'error', message: 'No such environment' }],
    ['an error without message', '{"type":"error"}', { kind: 'error', message: 'Server error' }],
    ['a window title', '1vim', ignored],
    ['preferences', '2{}', ignored],
    ['client count', 'c{"count":2}', count(2)],
    ['wsClientCount in text', 'c{"wsClientCount":3}', count(3)],
    ['count wins', 'c{"count":1,"wsClientCount":3}', count(1)],
    ['neither member', 'c{}', count(0)],
    ['unreadable count', 'cnope', ignored, '[Terminal] Invalid client count message'],
    ['a count that is no object', 'cnull', ignored, '[Terminal] Invalid client count message'],
    ['any other first character', 'xyz', output('xyz')],
    ['empty binary', bytes(), ignored],
    ['binary 0x30', bytes(0x30, 'ls é'), output('ls é')],
    ['binary 0x00', bytes(0x00, 'hi'), output('hi')],
    ['binary 0x31 is ignored', bytes(0x31, 'title'), ignored],
    ['binary count', bytes(0x63, '{"count":4}'), count(4)],
    ['binary reads count only', bytes(0x63, '{"wsClientCount":3}'), count(0)],
    ['unreadable binary count', bytes(0x63, '{'), ignored, '[Terminal] Invalid binary client count message'],
  ];
  it.each(cases)('%s', (_name, frame, expected, warning) => {
    const data = typeof frame === 'string' ? frame : frame.buffer;
    expect(classifyProxyFrame(data)).toEqual(expected);
    expect(warnings).toEqual(warning ? [warning] : []);
  });

  it('logs titles and preferences', () => {
    classifyProxyFrame('1vim');
    classifyProxyFrame('2{"a":1}');
    expect(logs).toEqual(['[Terminal] Window title: vim', '[Terminal] Preferences: {"a":1}']);
  });

  it('decodes each binary frame by itself: a character split over two frames gives two replacement characters', () => {
    const [b1, b2] = new TextEncoder().encode('é');
    const texts = [bytes(0x30, b1!), bytes(0x30, b2!)].map((f) => (classifyProxyFrame(f.buffer) as { text: string }).text);
    expect(texts.join('')).toBe('\uFFFD\uFFFD');
  });
});

describe('proxy frames to the server', () => {
  it('handshake, input and resize', () => {
    const text = (b: Uint8Array) => new TextDecoder().decode(b);
    expect(text(handshakeFrame(80, 24))).toBe('{"columns":80,"rows":24}');
    expect([...inputFrame('é')]).toEqual([0x30, 0xc3, 0xa9]);
    expect(text(resizeFrame(120, 40))).toBe('1{"columns":120,"rows":40}');
  });
});

describe('local frames', () => {
  const cases: [string, unknown, ReturnType<typeof classifyLocalFrame>][] = [
    [
      'started',
      '{"type":"started","sessionId":"s","tmuxSessionId":"t","persistent":true}',
      {
        kind: 'control',
        message: { type: 'started', sessionId: 's', tmuxSessionId: 't', persistent: true },
      },
    ],
    [
      'exit',
      '{"type":"exit","code":0,"sessionPreserved":false}',
      { kind: 'control', message: { type: 'exit', code: 0, sessionPreserved: false } },
    ],
    ['pong', '{"type":"pong"}', { kind: 'control', message: { type: 'pong' } }],
    ['another type is output', '{"type":"resize","cols":1}', { kind: 'output', text: '{"type":"resize","cols":1}' }],
    ['no type is output', '{"a":1}', { kind: 'output', text: '{"a":1}' }],
    ['broken JSON is output', '{"type":"exit"', { kind: 'output', text: '{"type":"exit"' }],
    ['a leading blank is output', ' {"type":"pong"}', { kind: 'output', text: ' {"type":"pong"}' }],
    ['plain text', 'ls\r\n', { kind: 'output', text: 'ls\r\n' }],
    ['a binary frame is output', new TextEncoder().encode('{"type":"pong"}').buffer, { kind: 'output', text: '{"type":"pong"}' }],
  ];
  it.each(cases)('%s', (_name, data, expected) => {
    expect(classifyLocalFrame(data)).toEqual(expected);
  });

  it('start and resize messages keep their member order; no tmux id is null; no repository is the project; a name goes last', () => {
    expect(startMessage({ projectId: 'p1', repoName: 'p1', tmuxSessionId: null, cols: 80, rows: 24 })).toBe(
      '{"type":"start","projectId":"p1","repoName":"p1","tmuxSessionId":null,"cols":80,"rows":24}',
    );
    expect(startMessage({ projectId: 'p1', repoName: 'web', tmuxSessionId: 's', cols: 80, rows: 24, name: 'web 1' })).toBe(
      '{"type":"start","projectId":"p1","repoName":"web","tmuxSessionId":"s","cols":80,"rows":24,"name":"web 1"}',
    );
    expect(resizeMessage(100, 30)).toBe('{"type":"resize","cols":100,"rows":30}');
  });
});

describe('addresses', () => {
  const cases: [string, Parameters<typeof proxySocketUrl>[0], string, string][] = [
    [
      'no tmux id',
      { environmentId: 'env1', token: 'tok', cols: 80, rows: 24 },
      'http:',
      'ws://localhost:4445/terminal/env1?token=tok&cols=80&rows=24',
    ],
    [
      'a tmux id',
      { environmentId: 'env1', tmuxSessionId: 'sess-1', token: 'tok', cols: 80, rows: 24 },
      'http:',
      'ws://localhost:4445/terminal/env1/sess-1?token=tok&cols=80&rows=24',
    ],
    [
      'https page, no size',
      { environmentId: 'env1', token: 'a+b/c=', cols: 0, rows: 0 },
      'https:',
      'wss://localhost:4445/terminal/env1?token=a%2Bb%2Fc%3D',
    ],
    [
      'ids are encoded',
      { environmentId: '../../containers/E', tmuxSessionId: 'a b', token: 't', cols: 1, rows: 0 },
      'http:',
      'ws://localhost:4445/terminal/..%2F..%2Fcontainers%2FE/a%20b?token=t&cols=1',
    ],
  ];
  it.each(cases)('proxy address: %s', (_name, parts, pageProtocol, expected) => {
    expect(proxySocketUrl(parts, pageProtocol)).toBe(expected);
  });

  it('logged addresses mask the token', () => {
    const url = proxySocketUrl({ environmentId: 'e', token: 'secret-value', cols: 80, rows: 24 }, 'http:');
    expect(maskToken(url)).toBe('ws://localhost:4445/terminal/e?token=***&cols=80&rows=24');
  });

  it('the local socket has no query', () => {
    expect(localSocketUrl()).toBe('ws://127.0.0.1:4446/ws/terminal');
  });

  it.each(['', '.', '..'])('refuses the path segment %j', (id) => {
    expect(() => pathSegment(id)).toThrow('Invalid id');
  });
});
