import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startChatService } from './helpers/chat.js';
import { openSocket } from './helpers/socket.js';
import Database from 'better-sqlite3';
import { buildConversation, messageLine } from './fixtures/chat-history/index.mjs';
import { chatStoreFor } from '../src/chat/store.js';
import { createChatHub } from '../src/chat/live.js';

const APP = { Origin: 'zelvo://localhost' };

test('chat-history socket: appended lines, new files, half-written lines, bad frames', async (t) => {
  const svc = await startChatService(t);
  await svc.ok('POST', '/chat-history/env-chat/sync');
  const url = `ws://127.0.0.1:${svc.port}/ws/chat-history`;

  await assert.rejects(openSocket(url, { Origin: 'http://evil.example' }).opened, /403/);

  const s = openSocket(url, APP);
  t.after(() => s.close());
  await s.opened;
  for (const [frame, message] of [
    ['not json', 'Invalid message'],
    [JSON.stringify({ type: 'subscribe', projectId: '../etc' }), 'Invalid project id'],
    [JSON.stringify({ type: 'subscribe' }), 'Invalid project id'],
    [JSON.stringify({ type: 'hello' }), 'Unknown message type: hello'],
  ]) {
    s.ws.send(frame);
    assert.deepEqual(await s.next((m) => m.type === 'error'), { type: 'error', message }, frame);
  }
  s.send({ type: 'subscribe', projectId: 'env-chat' });
  assert.deepEqual(await s.next((m) => m.type === 'subscribed'), { type: 'subscribed', projectId: 'env-chat' });

  // An appended line: one messages_added with that message.
  const long = path.join(svc.chatFolder, 'long-conversation.jsonl');
  fs.appendFileSync(
    long,
    messageLine({ id: 'msg-121', type: 'assistant', timestamp: '2025-03-12T10:00:00.000Z', content: 'Live' }) + '\n',
  );
  const added = await s.next((m) => m.type === 'messages_added');
  assert.deepEqual(added, {
    type: 'messages_added',
    conversationId: 'long-conversation',
    conversation: { message_count: 121, summary: 'A long conversation', ended_at: '2025-03-12T10:00:00.000Z' },
    messages: [
      {
        id: 'msg-121',
        type: 'assistant',
        timestamp: '2025-03-12T10:00:00.000Z',
        content: 'Live',
        tool_calls: null,
        tool_results: null,
      },
    ],
  });

  // A half-written line waits for its newline, then arrives once.
  const line = messageLine({ id: 'msg-122', timestamp: '2025-03-12T10:01:00.000Z', content: 'Split' });
  fs.appendFileSync(long, line.slice(0, 20));
  // A new transcript: conversation_added with the whole list. Its frame also proves that the
  // half line above was seen by the watch and produced nothing.
  fs.writeFileSync(path.join(svc.chatFolder, 'brand-new.jsonl'), buildConversation({ count: 2, summary: 'Fresh' }));
  const list = await s.next((m) => m.type === 'conversation_added');
  assert.deepEqual(list.conversations.map((c) => c.id).sort(), [
    'brand-new',
    'failing-read',
    'listing-files',
    'long-conversation',
  ]);
  assert.equal(s.pending((m) => m.type === 'messages_added').length, 0);
  fs.appendFileSync(long, line.slice(20) + '\n');
  const rest = await s.next((m) => m.type === 'messages_added');
  assert.deepEqual(
    rest.messages.map((m) => m.content),
    ['Split'],
  );
  assert.equal(rest.conversation.message_count, 122);

  // A sync through HTTP is announced as well, and the socket stays open after errors.
  assert.equal((await svc.ok('POST', '/chat-history/env-chat/sync')).messages, 0);
  assert.equal(s.ws.readyState, s.ws.OPEN);
  const stored = await svc.ok('GET', '/chat-history/env-chat/conversation/long-conversation?limit=3');
  assert.deepEqual(
    stored.messages.map((m) => m.id),
    ['msg-120', 'msg-121', 'msg-122'],
  );
  // Each line was announced once.
  assert.deepEqual(
    s.pending((m) => m.type === 'messages_added'),
    [],
  );
});

test('chat-history socket: a transcript that is a link is not followed by the watch, as by a sync', async (t) => {
  const svc = await startChatService(t);
  await svc.ok('POST', '/chat-history/env-chat/sync');
  const s = openSocket(`ws://127.0.0.1:${svc.port}/ws/chat-history`, APP);
  t.after(() => s.close());
  await s.opened;
  s.send({ type: 'subscribe', projectId: 'env-chat' });
  await s.next((m) => m.type === 'subscribed');

  // A file outside the transcripts folder, linked into it, then a real new transcript after it.
  const outside = path.join(svc.home, 'private.jsonl');
  fs.writeFileSync(
    outside,
    messageLine({ id: 'private-1', timestamp: '2025-03-12T10:00:00.000Z', content: 'not for the panel' }) + '\n',
  );
  fs.symlinkSync(outside, path.join(svc.chatFolder, 'linked.jsonl'));
  fs.writeFileSync(path.join(svc.chatFolder, 'after.jsonl'), buildConversation({ count: 1, summary: 'After' }));
  const list = await s.next((m) => m.type === 'conversation_added' && m.conversations.some((c) => c.id === 'after'));
  assert.ok(!list.conversations.some((c) => c.id === 'linked'));
  // Written to again, the link still brings nothing; the sync skips it too.
  fs.appendFileSync(outside, messageLine({ id: 'private-2', timestamp: '2025-03-12T10:01:00.000Z', content: 'more' }) + '\n');
  fs.appendFileSync(
    path.join(svc.chatFolder, 'after.jsonl'),
    messageLine({ id: 'after-2', timestamp: '2025-03-12T10:02:00.000Z', content: 'later' }) + '\n',
  );
  assert.equal((await s.next((m) => m.type === 'messages_added' && m.conversationId === 'after')).messages[0].id, 'after-2');
  await svc.ok('POST', '/chat-history/env-chat/sync');
  assert.ok(!(await svc.ok('GET', '/chat-history/env-chat/conversations')).some((c) => c.id === 'linked'));
  assert.deepEqual(
    s.pending((m) => m.conversationId === 'linked' || m.conversations?.some((c) => c.id === 'linked')),
    [],
  );
  const stored = await svc.ok('POST', '/db/query', {
    sql: "SELECT COUNT(*) AS n FROM chat_messages WHERE id LIKE 'private-%'",
    params: [],
  });
  assert.equal(stored.rows[0].n, 0);
});

test('chat-history socket: a later subscribe replaces the first, each socket hears its own project only', async (t) => {
  const svc = await startChatService(t);
  fs.mkdirSync(path.join(svc.chatDir, 'other'));
  await svc.ok('POST', '/chat-history/env-chat/sync');
  const url = `ws://127.0.0.1:${svc.port}/ws/chat-history`;
  const a = openSocket(url, APP);
  const b = openSocket(url, APP);
  t.after(() => Promise.all([a.close(), b.close()]));
  await Promise.all([a.opened, b.opened]);
  for (const s of [a, b]) {
    s.send({ type: 'subscribe', projectId: 'env-chat' });
    await s.next((m) => m.type === 'subscribed');
  }
  a.send({ type: 'subscribe', projectId: 'other' });
  assert.deepEqual(await a.next((m) => m.type === 'subscribed'), { type: 'subscribed', projectId: 'other' });

  fs.appendFileSync(
    path.join(svc.chatFolder, 'failing-read.jsonl'),
    messageLine({ id: 'm-failing-5', timestamp: '2025-03-11T14:31:00.000Z', content: 'more' }) + '\n',
  );
  assert.equal((await b.next((m) => m.type === 'messages_added')).conversationId, 'failing-read');
  fs.writeFileSync(path.join(svc.chatDir, 'other', 'elsewhere.jsonl'), buildConversation({ count: 1, summary: null }));
  const elsewhere = await a.next((m) => m.type === 'conversation_added');
  assert.deepEqual(
    elsewhere.conversations.map((c) => [c.id, c.summary]),
    [['elsewhere', '']],
  );
  // Only b follows env-chat now, and only a follows "other".
  assert.equal(a.pending((m) => m.type === 'messages_added').length, 0);
  assert.equal(b.pending((m) => m.type === 'conversation_added').length, 0);
});

test('chat-history watches: one per project, shared by its subscribers, closed with the last of them', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-chat-hub-'));
  const db = new Database(':memory:');
  const hub = createChatHub({ dir, store: chatStoreFor(db) });
  t.after(async () => {
    await hub.closeAll();
    db.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  const frames = [];
  const subscriber = (name) => ({ send: (msg) => frames.push([name, msg.type]) });
  const [a, b, c] = ['a', 'b', 'c'].map(subscriber);

  await hub.join(a, 'p1');
  await hub.join(b, 'p1');
  await hub.join(c, 'p2');
  assert.deepEqual(hub.watchedProjects().sort(), ['p1', 'p2']);
  // No folder means no conversations; watching makes an empty one.
  assert.deepEqual(fs.readdirSync(path.join(dir, 'p1')), []);

  await hub.leave(a, 'p1');
  assert.deepEqual(hub.watchedProjects().sort(), ['p1', 'p2']);
  fs.writeFileSync(path.join(dir, 'p1', 'c1.jsonl'), buildConversation({ count: 1 }));
  assert.deepEqual(
    hub.sync('p1').changes.map((ch) => ch.conversationId),
    ['c1'],
  );
  assert.deepEqual(frames, [['b', 'conversation_added']]);

  await hub.leave(b, 'p1');
  assert.deepEqual(hub.watchedProjects(), ['p2']);
  await hub.leave(c, 'p2');
  assert.deepEqual(hub.watchedProjects(), []);
});
