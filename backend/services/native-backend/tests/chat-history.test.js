import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startChatService } from './helpers/chat.js';
import { messageLine } from './fixtures/chat-history/index.mjs';

const base = '/chat-history/env-chat';

test('chat history: sync reads each transcript once, records as stored, re-reads store nothing twice', async (t) => {
  const svc = await startChatService(t);

  const first = await svc.ok('POST', `${base}/sync`, undefined, { 'Content-Type': 'application/json' });
  // 4 + 4 + 120 messages; the blank, broken and "system" lines of failing-read.jsonl are skipped.
  assert.deepEqual(first, { success: true, conversations: 3, messages: 128, skipped: 3 });
  assert.deepEqual(await svc.ok('POST', `${base}/sync`), { success: true, conversations: 3, messages: 0, skipped: 0 });

  const list = await svc.ok('GET', `${base}/conversations`);
  assert.deepEqual(
    list.map((c) => [c.id, c.summary, c.message_count]),
    [
      ['long-conversation', 'A long conversation', 120],
      ['failing-read', '', 4],
      ['listing-files', 'Listing the TypeScript sources', 4],
    ],
  );
  assert.deepEqual(list[2], {
    id: 'listing-files',
    summary: 'Listing the TypeScript sources',
    started_at: '2025-03-10T09:00:00.000Z',
    ended_at: '2025-03-10T09:00:09.000Z',
    message_count: 4,
  });

  const listing = await svc.ok('GET', `${base}/conversation/listing-files`);
  assert.deepEqual(Object.keys(listing.messages[0]), ['id', 'type', 'content', 'timestamp', 'tool_calls', 'tool_results']);
  const [ask, call, result, answer] = listing.messages;
  assert.equal(ask.content, 'Which TypeScript files are in src?');
  assert.equal(ask.tool_calls, null);
  const calls = JSON.parse(call.tool_calls);
  assert.equal(calls[0].name, 'Bash');
  assert.equal(calls[0].input.command.length, 60);
  assert.equal(call.content, 'I will list them.');
  const results = JSON.parse(result.tool_results);
  assert.equal(results[0].tool_use_id, 'toolu_listing_1');
  assert.equal(results[0].content.split('\n').length, 25);
  assert.equal(results[0].is_error, false);
  assert.equal(answer.content, 'There are 25 files,\nall below src.');
  const failing = await svc.ok('GET', `${base}/conversation/failing-read`);
  assert.equal(JSON.parse(failing.messages[2].tool_results)[0].is_error, true);

  // A repeated message id, a new summary (the last wins) and a line still being written.
  const long = path.join(svc.chatFolder, 'long-conversation.jsonl');
  const repeat = messageLine({ id: 'msg-5', timestamp: '2025-03-12T12:00:00.000Z', content: 'again' });
  fs.appendFileSync(long, `${repeat}\n{"type":"summary","summary":"Renamed"}\n{"type":"user","uuid":"half`);
  assert.deepEqual(await svc.ok('POST', `${base}/sync`), { success: true, conversations: 3, messages: 0, skipped: 0 });
  const renamed = await svc.ok('GET', `${base}/conversation/long-conversation?limit=1`);
  assert.equal(renamed.summary, 'Renamed');
  assert.equal(renamed.message_count, 120);
  // The rest of the line arrives.
  fs.appendFileSync(long, `-written","timestamp":"2025-03-12T13:00:00.000Z","message":{"content":"done"}}\n`);
  assert.equal((await svc.ok('POST', `${base}/sync`)).messages, 1);
  assert.equal((await svc.ok('GET', `${base}/conversation/long-conversation?limit=1`)).messages[0].id, 'half-written');

  // A transcript written anew (shorter than what was read) is read again from its start: its new
  // line is taken in, and the lines it kept are not doubled.
  const listingFile = path.join(svc.chatFolder, 'listing-files.jsonl');
  const kept = fs.readFileSync(listingFile, 'utf8').split('\n').slice(0, 3);
  const fresh = messageLine({ id: 'rewritten-1', timestamp: '2025-03-10T10:00:00.000Z', content: 'anew' });
  fs.writeFileSync(listingFile, [...kept, fresh].join('\n') + '\n');
  assert.equal((await svc.ok('POST', `${base}/sync`)).messages, 1);
  const rows = await svc.ok('POST', '/db/query', {
    sql: 'SELECT COUNT(*) AS n FROM chat_messages WHERE project_id = ?',
    params: ['env-chat'],
  });
  assert.equal(rows.rows[0].n, 130);
  const rewritten = await svc.ok('GET', `${base}/conversation/listing-files`);
  assert.equal(rewritten.messages.at(-1).id, 'rewritten-1');
  assert.equal(rewritten.message_count, 5);
});

test('chat history: pages count back from the newest message and come oldest first', async (t) => {
  const svc = await startChatService(t);
  await svc.ok('POST', `${base}/sync`);
  const ids = (page) => page.messages.map((m) => m.id);
  const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => `msg-${from + i}`);

  const pages = [
    [0, range(71, 120), true],
    [50, range(21, 70), true],
    [100, range(1, 20), false],
    [120, [], false],
  ];
  for (const [offset, expected, hasMore] of pages) {
    const page = await svc.ok('GET', `${base}/conversation/long-conversation?limit=50&offset=${offset}`);
    assert.deepEqual(ids(page), expected, `offset ${offset}`);
    assert.equal(page.hasMore, hasMore, `offset ${offset}`);
    assert.equal(page.message_count, 120);
    assert.equal(page.summary, 'A long conversation');
  }
  const defaults = await svc.ok('GET', `${base}/conversation/long-conversation`);
  assert.deepEqual(ids(defaults), range(71, 120));
  const all = await svc.ok('GET', `${base}/conversation/long-conversation?limit=10000&offset=0`);
  assert.equal(all.messages.length, 120);
  assert.equal(all.hasMore, false);
  assert.deepEqual(JSON.parse(all.messages[9].tool_calls), [
    { id: 'toolu_10', name: 'Read', input: { file_path: 'src/file10.ts' } },
  ]);

  for (const query of ['limit=0', 'limit=10001', 'limit=abc', 'limit=-1', 'limit=1.5', 'offset=-1', 'offset=x', 'limit=1e3']) {
    const r = await svc.request('GET', `${base}/conversation/long-conversation?${query}`);
    assert.equal(r.status, 400, query);
    assert.match(r.json.error, /must be a whole number/, query);
  }
  const missing = await svc.request('GET', `${base}/conversation/no-such-conversation`);
  assert.equal(missing.status, 404);
  assert.equal(missing.json.error, 'Conversation not found: no-such-conversation');
});

test('chat history: search is case-insensitive and literal', async (t) => {
  const svc = await startChatService(t);
  fs.writeFileSync(
    path.join(svc.chatFolder, 'greetings.jsonl'),
    messageLine({ id: 'g-1', timestamp: '2025-03-09T10:00:00.000Z', content: 'Grüße aus München' }) + '\n',
  );
  await svc.ok('POST', `${base}/sync`);
  const search = async (q) => (await svc.ok('GET', `${base}/search?q=${encodeURIComponent(q)}`)).map((c) => c.id);

  const cases = [
    ['%', ['failing-read']],
    ['100%', ['failing-read']],
    ['_', ['failing-read']],
    ['SNAKE_CASE', ['failing-read']],
    ['snake%case', []],
    ['s_ake', []],
    ['typescript SOURCES', ['listing-files']], // the summary
    ['message 120', ['long-conversation']],
    ['MÜNCHEN', ['greetings']],
    ["' OR 1=1 --", []],
    ['Message', ['long-conversation']],
  ];
  for (const [q, expected] of cases) assert.deepEqual(await search(q), expected, q);
  assert.equal((await search('')).length, 4);
  assert.equal((await svc.request('GET', `${base}/search`)).status, 400);
});

test('chat history: ids, file names, a missing folder and the bearer rule', async (t) => {
  const svc = await startChatService(t);
  // Files that are no transcripts of a valid id are not read.
  for (const name of ['bad name.jsonl', 'notes.txt', '..jsonl', '.jsonl']) {
    fs.writeFileSync(path.join(svc.chatFolder, name), messageLine({ id: 'x', timestamp: 't', content: 'x' }) + '\n');
  }
  fs.mkdirSync(path.join(svc.chatFolder, 'folder.jsonl'));
  assert.equal((await svc.ok('POST', `${base}/sync`)).conversations, 3);

  const refused = [
    '/chat-history/..%2F..%2Fetc/conversations',
    '/chat-history/%2E%2E/conversations',
    '/chat-history/a%20b/sync',
    `${base}/conversation/..%2Fx`,
    `${base}/conversation/%2E%2E`,
  ];
  for (const url of refused) {
    const r = await svc.request(url.endsWith('sync') ? 'POST' : 'GET', url);
    assert.equal(r.status, 400, url);
    assert.match(r.json.error, /^Invalid (project|conversation) id$/, url);
  }

  assert.deepEqual(await svc.ok('POST', '/chat-history/no-transcripts/sync'), {
    success: true,
    conversations: 0,
    messages: 0,
    skipped: 0,
  });
  assert.deepEqual(await svc.ok('GET', '/chat-history/no-transcripts/conversations'), []);

  assert.equal((await svc.request('GET', `${base}/conversations`, undefined, { Authorization: 'Bearer made-up' })).status, 401);
  const { token } = await svc.ok('POST', '/terminal/token', undefined, { 'X-GitHub-Token': 'gho_x' });
  assert.equal((await svc.request('GET', `${base}/conversations`, undefined, { Authorization: `Bearer ${token}` })).status, 200);
});
