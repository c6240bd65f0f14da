// The chat history in the real shell: two environments with transcripts and saved code states are
// seeded through the service before the shell starts. Choosing a repository and its context panel's
// "Chat History" tab lists its conversations under "CHAT HISTORY"; searching, opening from a search,
// older pages and a line appended to a transcript work there; after a switch only the other
// repository's conversations show and follow their files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive, DEADLINE_MS } from '../support/shell.js';
import { pageRunner } from '../support/page.js';
import { startService } from '../../../backend/services/native-backend/tests/helpers/server.js';
import { buildConversation, installChatHistory, messageLine } from '../../../backend/services/native-backend/tests/fixtures/chat-history/index.mjs';

// A left on the file panel; B left on the chat history.
const A = { path: 'env-chat-a', name: 'alpha', isGitRepo: true, environmentId: 'env-chat-a', saved: { openFiles: [], contextTab: 'file' } };
const B = { path: 'env-chat-b', name: 'beta', isGitRepo: true, environmentId: 'env-chat-b', saved: { openFiles: [], contextTab: 'history' } };
const repo = ({ saved, ...entry }) => JSON.stringify(entry);
const shotsDir = path.join(tmpdir(), 'quorvel-e2e-shots');
let shell;
let run;
let chatDir;

// The service's own calls, made before the shell runs: the environment, and the code state its
// repository saved at the last switch.
async function seed(home) {
  const svc = await startService({ home });
  try {
    for (const { environmentId: env, name, saved } of [A, B]) {
      const ok = async (method, url, body, headers) => {
        const r = await svc.request(method, url, body, headers);
        assert.equal(r.status, 200, `${url}: ${r.text}`);
      };
      await ok('POST', '/containers', { projectId: env });
      const now = new Date().toISOString();
      const db = { 'X-User-Id': 'default' };
      await ok('POST', '/db/execute', {
        sql: 'INSERT INTO environments (id, name, container_status, created_at, updated_at) VALUES (?, ?, ?, ?, ?)',
        params: [env, name, 'running', now, now],
      }, db);
      await ok('POST', '/db/execute', {
        sql: 'INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, ?)',
        params: [`repo:local/${name}:code:state`, JSON.stringify(saved), now],
      }, db);
    }
  } finally {
    await svc.close();
  }
}

// Page code with the panel at hand: `panel()`, the ids `listed()`, and `press(el)`, a click on an
// element a person could hit there (the topmost thing at its centre is it or inside it).
const inPage = (body, timeoutMs = 2 * DEADLINE_MS) =>
  run(
    `const panel = () => document.querySelector('[data-chat="panel"]');
     const listed = () => [...(panel()?.querySelectorAll('[data-conversation]') ?? [])].map((c) => c.getAttribute('data-conversation'));
     const press = (el) => {
       const r = el.getBoundingClientRect();
       const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
       if (!top || !el.contains(top)) throw new Error('not clickable: ' + el.outerHTML.slice(0, 120));
       el.click();
     };
     ${body}`,
    timeoutMs,
  );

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
  installChatHistory(chatDir, A.environmentId, { long: true, count: 120 });
  fs.mkdirSync(path.join(chatDir, B.environmentId));
  fs.writeFileSync(path.join(chatDir, B.environmentId, 'beta-talk.jsonl'), buildConversation({ count: 3, summary: 'Beta talk' }));
  await seed(home);
  shell = await ShellRun.start({ home, env: { PORT: undefined } });
  run = pageRunner(shell);
  await shell.ready();
});

after(async () => {
  const service = shell?.serviceChildPid();
  await shell?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
});

test('the context panel’s Chat History tab lists the repository’s conversations under CHAT HISTORY', async () => {
  const shown = await inPage(`
    await global.init();
    await global.setRepository(${repo(A)});
    await find('[data-detail], .code-context');
    const before = { tab: store.contextTab, panel: !!panel() };
    press(await find('[data-context-tab="history"]'));
    await until(() => listed().length === 3);
    // The tab panels slide; the picture is taken once they rest.
    await until(() => !document.querySelector('.code-context [class*="q-transition--"]'));
    return {
      before,
      header: panel().querySelector('.chat-list__title').textContent,
      groups: [...panel().querySelectorAll('[data-chat-group]')].map((g) => g.getAttribute('data-chat-group')),
      listed: listed(),
      titles: [...panel().querySelectorAll('.chat-list__summary')].map((t) => t.textContent),
    };
  `);
  assert.deepEqual(shown, {
    before: { tab: 'file', panel: false },
    header: 'CHAT HISTORY',
    groups: ['Older'],
    listed: ['long-conversation', 'failing-read', 'listing-files'],
    titles: ['A long conversation', 'Untitled Conversation', 'Listing the TypeScript sources'],
  });
  await shell.stdout.waitFor('[page:log] [CodeStore] Chat history WebSocket connected', DEADLINE_MS);
  screenshot('shell-list');
});

test('a search finds a conversation by its text, and opens it at its match', async () => {
  const found = await inPage(`
    const input = panel().querySelector('input[data-chat="search"]');
    fill(input, '100%');
    await until(() => !panel().querySelector('[data-chat="loading"]') && listed().length === 1);
    const listedWhileSearching = listed();
    press(panel().querySelector('[data-conversation="failing-read"]'));
    const position = await find('[data-chat="match-position"]');
    await until(() => panel().querySelector('.chat-message--current'));
    const current = panel().querySelector('.chat-message--current');
    const box = panel().querySelector('[data-chat="messages"]').getBoundingClientRect();
    const row = current.getBoundingClientRect();
    return {
      listed: listedWhileSearching,
      position: position.textContent.trim(),
      query: panel().querySelector('input[data-chat="message-search"]').value,
      current: current.getAttribute('data-message-id'),
      inView: row.top >= box.top && row.bottom <= box.bottom,
    };
  `);
  assert.deepEqual(found, { listed: ['failing-read'], position: '1/1', query: '100%', current: 'm-failing-1', inView: true });
  screenshot('shell-search');
  const back = await inPage(`
    press(panel().querySelector('[data-chat="back"]'));
    press(await find('[data-chat="clear-search"]'));
    await until(() => listed().length === 3);
    return listed().length;
  `);
  assert.equal(back, 3);
});

test('a long conversation opens on its newest messages; scrolling to its top loads older ones in place', async () => {
  const paged = await inPage(`
    press(panel().querySelector('[data-conversation="long-conversation"]'));
    const count = () => panel().querySelector('[data-chat="message-count"]')?.textContent;
    await until(() => count() === '50 messages');
    const box = panel().querySelector('[data-chat="messages"]');
    await until(() => box.scrollTop > 0 && box.scrollTop + box.clientHeight >= box.scrollHeight - 2);
    const first = count();
    // The list draws only the messages in view: the first of the page is found by its id once drawn.
    const place = () => {
      const row = box.querySelector('[data-message-id="msg-71"]');
      return row ? Math.round(row.getBoundingClientRect().top - box.getBoundingClientRect().top) : null;
    };
    box.scrollTop = 0;
    await until(() => place() !== null);
    const at = place();
    await until(() => count() === '100 messages');
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
    return {
      first,
      then: count(),
      oldest: store.activeChatMessages[0]?.id,
      kept: place() === null ? null : 'msg-71',
      moved: place() - at,
    };
  `);
  assert.deepEqual(paged, { first: '50 messages', then: '100 messages', oldest: 'msg-21', kept: 'msg-71', moved: 0 });
  screenshot('shell-older');
  await inPage(`press(panel().querySelector('[data-chat="back"]')); return until(() => listed().length === 3);`);
});

test('a line appended to the open conversation’s transcript shows without a reload', async () => {
  await inPage(`
    press(panel().querySelector('[data-conversation="listing-files"]'));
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
    press(panel().querySelector('[data-chat="back"]'));
    await global.setRepository(${repo(B)});
    await until(() => listed().join() === 'beta-talk');
    return { listed: listed(), project: store.currentProjectId, tab: store.contextTab };
  `);
  assert.deepEqual(switched, { listed: ['beta-talk'], project: B.environmentId, tab: 'history' });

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
