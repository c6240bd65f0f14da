import { test } from 'node:test';
import assert from 'node:assert/strict';
import { classifyInput, outputFrames } from '../src/terminals/local-protocol.js';
import { clientCountFrame, outputFrame, parseClientFrame, parseHandshake } from '../src/terminal-proxy/ttyd-frames.js';

test('local output never starts a frame with a brace, except a brace run of its own', () => {
  const cases = [
    ['ls\r\n', ['ls\r\n']],
    ['', ['']],
    ['{"type":"exit","code":0}', ['{', '"type":"exit","code":0}']],
    ['{{{"type":"pong"}', ['{{{', '"type":"pong"}']],
    ['{{', ['{{']],
    ['a{b', ['a{b']],
  ];
  for (const [chunk, frames] of cases) assert.deepEqual(outputFrames(chunk), frames, JSON.stringify(chunk));
});

test('local input: only an exact resize or ping is control', () => {
  const cases = [
    ['{"type":"ping"}', { kind: 'ping' }],
    ['{"type":"resize","cols":120,"rows":40}', { kind: 'resize', cols: 120, rows: 40 }],
    ['{"rows":40,"type":"resize","cols":120}', { kind: 'resize', cols: 120, rows: 40 }],
    ['{"type":"resize","cols":120,"rows":40,"x":1}', { kind: 'input' }],
    ['{"type":"resize","cols":0,"rows":40}', { kind: 'input' }],
    ['{"type":"resize","cols":"120","rows":40}', { kind: 'input' }],
    ['{"type":"ping","x":1}', { kind: 'input' }],
    ['{"type":"start","projectId":"p"}', { kind: 'input' }],
    [' {"type":"ping"}', { kind: 'input' }],
    ['{not json', { kind: 'input' }],
    ['ls\r', { kind: 'input' }],
  ];
  for (const [text, expected] of cases) assert.deepEqual(classifyInput(text), expected, text);
});

test('proxy frames: handshake, input, resize, output and client count', () => {
  assert.deepEqual(parseHandshake(Buffer.from('{"columns":80,"rows":24}')), { cols: 80, rows: 24 });
  assert.deepEqual(parseHandshake(Buffer.from('{"AuthToken":"","columns":80,"rows":24}')), { cols: 80, rows: 24 });
  for (const bad of ['{"columns":0,"rows":24}', 'not json', 'null', ''])
    assert.equal(parseHandshake(Buffer.from(bad)), null, bad);
  const cases = [
    [Buffer.from('0ls é'), { kind: 'input', text: 'ls é' }],
    [Buffer.from('1{"columns":100,"rows":30}'), { kind: 'resize', cols: 100, rows: 30 }],
    [Buffer.from('1{"columns":-1,"rows":30}'), { kind: 'ignored' }],
    [Buffer.from('2'), { kind: 'ignored' }],
    [Buffer.alloc(0), { kind: 'ignored' }],
  ];
  for (const [frame, expected] of cases) assert.deepEqual(parseClientFrame(frame), expected, frame.toString());
  assert.deepEqual([...outputFrame('é')], [0x30, 0xc3, 0xa9]);
  assert.equal(clientCountFrame(3).toString(), 'c{"count":3}');
});
