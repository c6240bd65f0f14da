// The chat history in the real shell: two environments with transcripts and saved code states are
// seeded through the service before the shell starts. Choosing a repository lists its conversations
// under "CHAT HISTORY"; a line appended to a transcript shows without a reload; after a switch only
// the other repository's conversations show and follow their files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive } from '../support/shell.js';
import { evalInPage } from '../support/http.js';
import { startService } from '../../../backend/services/native-backend/tests/helpers/server.js';
import { buildConversation, installChatHistory, messageLine } from '../../../backend/services/native-backend/tests/fixtures/chat-history/index.mjs';

const A = { path: 'env-chat-a', name: 'alpha', isGitRepo: true, environmentId: 'env-chat-a' };
const B = { path: 'env-chat-b', name: 'beta', isGitRepo: true, environmentId: 'env-chat-b' };
const shotsDir = path.join(tmpdir(), 'quorvel-e2e-shots');
let shell;
let chatDir;

// The service's own calls, made before the shell runs: the environment, and the code state its
// repository saved at the last switch (the context panel on "Chat History").
async function seed(home) {
  const svc = await startService({ home });
  try {
    for (const repo of [A, B]) {
      const env = repo.environmentId;
      const ok = async (method, url, body, headers) => {
        const r = await svc.request(method, url, body, headers);
        assert.equal(r.status, 200, `${url}: ${r.text}`);
      };
      await ok('POST', '/containers', { projectId: env });
      const now = new Date().toISOString();
      const db = { 'X-User-Id': 'default' };
      await ok('POST', '/db/execute', {
        sql: 'INSERT INTO environments (id, name, container_status, created_at, updated_at) VALUES (?, ?, ?, ?, ?)',
        params: [env, repo.name, 'running', now, now],
      }, db);
      await ok('POST', '/db/execute', {
        sql: 'INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, ?)',
        params: [`repo:local/${repo.name}:code:state`, JSON.stringify({ openFiles: [], contextTab: 'history' }), now],
      }, db);
    }
  } finally {
    await svc.close();
  }
}

// Runs page code with the stores and a wait at hand; returns what it gives back.
let calls = 0;
async function inPage(body, timeoutMs = 30000) {
  const tag = `[E2E] chat ${++calls}`;
  const from = shell.stdout.lines.length;
  await evalInPage(
    `const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia;
     const until = async (check, ms = 20000) => {
       for (const start = Date.now(); Date.now() - start < ms; await new Promise((r) => setTimeout(r, 100))) {
         if (await check()) return true;
       }
       return false;
     };
     const panel = () => document.querySelector('[data-chat="panel"]');
     const listed = () => [...(panel()?.querySelectorAll('[data-conversation]') ?? [])].map((c) => c.getAttribute('data-conversation'));
     await until(() => pinia._s.get('code-module') && pinia._s.get('global'));
     const store = pinia._s.get('code-module');
     const global = pinia._s.get('global');
     let result;
     try { result = await (async () => { ${body} })(); } catch (e) { result = { thrown: String(e && e.message || e) }; }
     console.log(${JSON.stringify(tag)} + ' ' + JSON.stringify(result));`,
  );
  const line = await shell.stdout.waitFor(`${tag} `, timeoutMs, from);
  return JSON.parse(line.slice(line.indexOf(tag) + tag.length + 1));
}

// The X screen as it is, for a person to look at.
function screenshot(name) {
  fs.mkdirSync(shotsDir, { recursive: true });
  execFileSync('import', ['-display', shell.display, '-window', 'root', path.join(shotsDir, `chat-${name}.png`)]);
}

const appendLine = (env, conversation, message) =>
  fs.appendFileSync(path.join(chatDir, env, `${conversation}.jsonl`), messageLine(message) + '\n');

before(async () => {
  const home = fs.mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-home-'));
  chatDir = path.join(home, '.local', 'share', 'quorvel', 'chat-history');
  installChatHistory(chatDir, A.environmentId, { long: false });
  fs.mkdirSync(path.join(chatDir, B.environmentId));
  fs.writeFileSync(path.join(chatDir, B.environmentId, 'beta-talk.jsonl'), buildConversation({ count: 3, summary: 'Beta talk' }));
  await seed(home);
  shell = await ShellRun.start({ home, env: { PORT: undefined } });
  await shell.stdout.waitFor('[Automation] Ready. HTTP API available at http://localhost:9876', 60000);
});

after(async () => {
  const service = shell?.serviceChildPid();
  await shell?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
});

test('choosing a repository whose code state was saved lists its conversations under CHAT HISTORY', async () => {
  const shown = await inPage(`
    await global.init();
    await global.setRepository(${JSON.stringify(A)});
    await until(() => listed().length === 2);
    return { header: panel()?.querySelector('.chat-list__title')?.textContent, listed: listed(), project: store.currentProjectId };
  `);
  assert.deepEqual(shown, { header: 'CHAT HISTORY', listed: ['failing-read', 'listing-files'], project: A.environmentId });
  await shell.stdout.waitFor('[page:log] [CodeStore] Chat history WebSocket connected', 20000);
  screenshot('shell-list');
});

test('a line appended to the open conversation’s transcript shows without a reload', async () => {
  await inPage(`
    panel().querySelector('[data-conversation="listing-files"]').click();
    return until(() => panel().querySelector('[data-message-id="m-listing-4"]'));
  `);
  appendLine(A.environmentId, 'listing-files', {
    id: 'm-listing-5',
    type: 'user',
    timestamp: '2025-03-10T09:05:00.000Z',
    content: 'Thanks, that was live.',
  });
  const live = await inPage(`
    await until(() => panel().querySelector('[data-message-id="m-listing-5"]'));
    const row = panel().querySelector('[data-message-id="m-listing-5"] [data-chat="content"]');
    const entry = store.chatHistoryConversations.find((c) => c.id === 'listing-files');
    return { text: row?.textContent, count: panel().querySelector('[data-chat="message-count"]').textContent, listed: entry?.message_count };
  `);
  assert.deepEqual(live, { text: 'Thanks, that was live.', count: '4 messages', listed: 5 });
  screenshot('shell-live');
});

test('after a repository switch only the new one’s conversations show and follow their files', async () => {
  const switched = await inPage(`
    panel().querySelector('[data-chat="back"]').click();
    await global.setRepository(${JSON.stringify(B)});
    await until(() => listed().join() === 'beta-talk');
    return { listed: listed(), project: store.currentProjectId };
  `);
  assert.deepEqual(switched, { listed: ['beta-talk'], project: B.environmentId });

  // A line and a new transcript for the repository left behind, a line for the current one: only
  // the last arrives.
  appendLine(A.environmentId, 'failing-read', { id: 'm-failing-5', type: 'user', timestamp: '2025-03-11T15:00:00.000Z', content: 'Old news' });
  fs.writeFileSync(path.join(chatDir, A.environmentId, 'late-news.jsonl'), buildConversation({ count: 1, summary: 'Late news' }));
  appendLine(B.environmentId, 'beta-talk', { id: 'msg-4', type: 'assistant', timestamp: '2025-03-12T08:10:00.000Z', content: 'New for beta' });
  const followed = await inPage(`
    await until(() => store.chatHistoryConversations[0]?.message_count === 4);
    return {
      list: store.chatHistoryConversations.map((c) => [c.id, c.message_count]),
      shown: panel().querySelector('[data-conversation="beta-talk"]')?.textContent.includes('4 msgs'),
    };
  `);
  assert.deepEqual(followed, { list: [['beta-talk', 4]], shown: true });
  screenshot('shell-switched');
});
