// The chat-history panel in the context panel of the built page, against the real service reading
// the transcript fixtures, in en-US and UTC with the page's clock fixed at 2025-03-12 12:00.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page, Request, Route } from 'playwright-core';
import { SERVICE_PORT, shotsDir, startPageHarness, type PageHarness } from './harness';
// @ts-expect-error: the service's fixtures are plain JavaScript
import { installChatHistory, messageLine } from '../../../backend/services/native-backend/tests/fixtures/chat-history/index.mjs';

const ENV = 'env-chat';
const REPO = { path: ENV, name: 'chat', isGitRepo: true, environmentId: ENV };
const SERVICE = `http://127.0.0.1:${SERVICE_PORT}`;

const lines = (n: number, word = 'line') => Array.from({ length: n }, (_, i) => `${word} ${i + 1}`).join('\n');
const minute = (start: string, n: number) => new Date(Date.parse(start) + n * 60_000).toISOString();

type Line = { id: string; type?: string; timestamp?: string; content: unknown };
const transcript = (summary: string | null, messages: Line[]) =>
  [...(summary === null ? [] : [JSON.stringify({ type: 'summary', summary })]), ...messages.map((m) => messageLine(m))].join(
    '\n',
  ) + '\n';

// Besides the fixtures (today, yesterday and this week): one conversation for each other group,
// one with long texts and a long result, and one that mentions "deploy" three times.
function installTranscripts(dir: string): void {
  const folder = installChatHistory(dir, ENV, { long: true, count: 120 });
  const write = (name: string, text: string) => writeFileSync(join(folder, `${name}.jsonl`), text);
  const start = '2025-02-20T09:00:00.000Z';
  write(
    'long-texts',
    transcript('Long texts', [
      { id: 'eleven', timestamp: minute(start, 0), content: lines(11, 'eleven') },
      { id: 'ten', type: 'assistant', timestamp: minute(start, 1), content: lines(10, 'ten') },
      {
        id: 'log',
        timestamp: minute(start, 2),
        content: [
          { type: 'text', text: 'The build log follows.' },
          { type: 'tool_result', tool_use_id: 'toolu_earlier', content: lines(25, 'log'), is_error: false },
        ],
      },
    ]),
  );
  write('old-one', transcript('From last year', [{ id: 'old-1', timestamp: '2024-12-01T10:00:00.000Z', content: 'Old times' }]));
  write('no-time', transcript('Without times', [{ id: 'nt-1', content: 'When was this?' }]));
  const deploy = Array.from({ length: 60 }, (_, i): Line => {
    const n = i + 1;
    const text = { 5: 'We deploy the pipeline at noon', 30: 'Ready to deploy again?', 55: 'DEPLOY finished' }[n] ?? `Step ${n}`;
    return { id: `d-${n}`, type: n % 2 ? 'user' : 'assistant', timestamp: minute('2025-03-12T10:00:00.000Z', n), content: text };
  });
  write('deploy-notes', transcript('Release notes', deploy));
}

let h: PageHarness;
let page: Page;
let chatDir: string;
const searches: string[] = [];
const conversationReads: string[] = [];

const panel = () => page.locator('[data-chat="panel"]');
const messagesBox = () => panel().locator('[data-chat="messages"]');
const shot = (name: string) => page.screenshot({ path: join(shotsDir, `chat-${name}.png`) });

// Runs code in the page with the stores at hand.
function inPage<T>(body: string): Promise<T> {
  return page.evaluate(`(async () => {
    const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia
    const store = pinia._s.get('code-module')
    const global = pinia._s.get('global')
    ${body}
  })()`) as Promise<T>;
}

async function post(path: string, body: unknown): Promise<void> {
  const response = await fetch(SERVICE + path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-User-Id': 'default' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
}

// Whether the element lies wholly inside the visible part of the messages list.
async function inView(row: Locator): Promise<boolean> {
  const [box, item] = await Promise.all([messagesBox().boundingBox(), row.boundingBox()]);
  return !!box && !!item && item.y >= box.y - 1 && item.y + item.height <= box.y + box.height + 1;
}

async function openConversation(id: string): Promise<void> {
  await panel().locator(`[data-conversation="${id}"]`).click();
  await messagesBox().waitFor();
}

async function backToList(): Promise<void> {
  await panel().locator('[data-chat="back"]').click();
  await panel().locator('[data-chat="groups"]').waitFor();
}

async function search(text: string): Promise<void> {
  const input = panel().locator('input[data-chat="search"]');
  await input.fill('');
  await input.pressSequentially(text, { delay: 30 });
  await panel().locator('[data-chat="loading"]').waitFor({ state: 'detached' });
}

describe('the chat-history panel', () => {
  beforeAll(async () => {
    chatDir = mkdtempSync(join(tmpdir(), 'quorvel-chat-page-'));
    installTranscripts(chatDir);
    h = await startPageHarness({ serviceEnv: { QUORVEL_CHAT_HISTORY_DIR: chatDir }, locale: 'en-US', timezoneId: 'UTC' });
    page = h.page;
    page.on('request', (request: Request) => {
      const url = new URL(request.url());
      if (url.pathname === `/chat-history/${ENV}/search`) searches.push(url.searchParams.get('q') ?? '');
      if (url.pathname.startsWith(`/chat-history/${ENV}/conversation/`))
        conversationReads.push(url.pathname.split('/').pop() + url.search);
    });
    // The environment and the code state saved for its repository, as a switch left them.
    await post('/containers', { projectId: ENV });
    await post('/db/execute', {
      sql: 'INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, ?)',
      params: ['repo:local/chat:code:state', JSON.stringify({ openFiles: [], contextTab: 'history' }), new Date().toISOString()],
    });
    await page.clock.setFixedTime(new Date('2025-03-12T12:00:00Z'));
    await h.open('/');
    await page.locator('[data-module="code"]').waitFor();
    await inPage(`await global.init(); await global.setRepository(${JSON.stringify(REPO)})`);
    await panel().locator('[data-conversation="deploy-notes"]').waitFor();
  });

  afterAll(async () => {
    await h?.close();
    rmSync(chatDir, { recursive: true, force: true });
  });

  it('lists the conversations by the day they started, in the groups’ order, untitled ones named so', async () => {
    const groups = await panel()
      .locator('[data-chat-group]')
      .evaluateAll((sections) =>
        sections.map((s) => [
          s.getAttribute('data-chat-group'),
          [...s.querySelectorAll('[data-conversation]')].map((c) => c.querySelector('.chat-list__summary')?.textContent),
        ]),
      );
    expect(groups).toEqual([
      ['Today', ['Release notes', 'A long conversation']],
      ['Yesterday', ['Untitled Conversation']],
      ['This Week', ['Listing the TypeScript sources']],
      ['This Month', ['Long texts']],
      ['Older', ['From last year']],
      ['Unknown', ['Without times']],
    ]);
    const meta = await panel().locator('[data-conversation="failing-read"] .chat-list__meta').innerText();
    expect(meta.replace(/\s+/g, ' ')).toBe('Yesterday 2:30 PM 4 msgs');
    expect((await panel().locator('[data-conversation="listing-files"] .chat-list__meta').innerText()).replace(/\s+/g, ' ')).toBe(
      'Mar 10, 9:00 AM 4 msgs',
    );
    await shot('groups');
  });

  it('sends one search for two words typed in quick succession', async () => {
    searches.length = 0;
    await search('deploy the');
    await expect.poll(() => panel().locator('[data-conversation]').count()).toBe(1);
    expect(searches).toEqual(['deploy the']);
    await panel().locator('[data-chat="clear-search"]').click();
    await expect.poll(() => panel().locator('[data-conversation]').count()).toBe(7);
  });

  it('opens a conversation found by a search at its first match, and Enter steps through the matches, wrapping', async () => {
    await search('deploy');
    conversationReads.length = 0;
    await openConversation('deploy-notes');
    const position = panel().locator('[data-chat="match-position"]');
    await expect.poll(() => position.innerText()).toBe('1/3');
    expect(conversationReads).toEqual(['deploy-notes?limit=10000&offset=0']);
    expect(await panel().locator('input[data-chat="message-search"]').inputValue()).toBe('deploy');
    await expect.poll(() => inView(panel().locator('[data-message-id="d-5"]'))).toBe(true);
    expect(await panel().locator('[data-message-id="d-5"]').getAttribute('class')).toContain('chat-message--current');
    // The scroll to the newest message, 100 ms after the opening, came before: the match stays in view.
    await page.waitForTimeout(300);
    expect(await inView(panel().locator('[data-message-id="d-5"]'))).toBe(true);
    await shot('message-search');

    const input = panel().locator('input[data-chat="message-search"]');
    const seen = [];
    for (let i = 0; i < 3; i++) {
      await input.press('Enter');
      seen.push(await position.innerText());
    }
    expect(seen).toEqual(['2/3', '3/3', '1/3']);
    await input.press('Shift+Enter');
    expect(await position.innerText()).toBe('3/3');
    await expect.poll(() => inView(panel().locator('[data-message-id="d-55"]'))).toBe(true);
    await backToList();
    await panel().locator('[data-chat="clear-search"]').click();
  });

  it('collapses a text of 11 lines but not one of 10, and cuts a standalone 25-line result after 20', async () => {
    await openConversation('long-texts');
    const eleven = panel().locator('[data-message-id="eleven"]');
    const ten = panel().locator('[data-message-id="ten"]');
    expect([await eleven.getByText('Read more').count(), await ten.getByText('Read more').count()]).toEqual([1, 0]);
    const content = eleven.locator('[data-chat="content"]');
    const collapsed = (await content.boundingBox())!.height;
    await eleven.getByText('Read more').click();
    await expect.poll(async () => (await content.boundingBox())!.height).toBeGreaterThan(collapsed);
    expect(await eleven.getByText('Show less').count()).toBe(1);

    const result = (await panel().locator('[data-message-id="log"] [data-chat="standalone-result"]').innerText()).split('\n');
    expect([result.length, result[19], result[20]]).toEqual([21, 'log 20', '... (5 more lines)']);
    await backToList();
  });

  it('shows tool calls with their summary, input and result', async () => {
    await openConversation('listing-files');
    const row = panel().locator('[data-tool="Bash"]');
    expect(await row.locator('.chat-tool__summary').innerText()).toBe("find ./src -name '*.ts' -not -path '*/node_modules...");
    await row.locator('[data-chat="tool-row"]').click();
    expect(JSON.parse(await row.locator('.chat-tool__input').innerText())).toEqual({
      command: "find ./src -name '*.ts' -not -path '*/node_modules/*' | sort",
      description: 'List TypeScript sources',
    });
    expect((await row.locator('.chat-tool__result').innerText()).split('\n')).toHaveLength(25);
    await shot('conversation-tools');
    await backToList();

    await openConversation('failing-read');
    const read = panel().locator('[data-tool="Read"]');
    expect(await read.locator('.chat-tool__summary').innerText()).toBe('missing.ts');
    await read.locator('[data-chat="tool-row"]').click();
    const failed = read.locator('.chat-tool__result');
    expect([await failed.innerText(), await failed.getAttribute('class')]).toEqual([
      'File does not exist.',
      expect.stringContaining('--error'),
    ]);
    expect(await panel().locator('[data-chat="message-count"]').innerText()).toBe('3 messages');
    await backToList();
  });

  it('loads older messages near the top and with its button, keeping the messages in view in place', async () => {
    await openConversation('long-conversation');
    // The list draws only the messages in view; the count tells how many it holds.
    const count = () => panel().locator('[data-chat="message-count"]').innerText();
    await expect.poll(count).toBe('50 messages');
    // The newest message is shown first.
    await expect.poll(() => inView(panel().locator('[data-message-id="msg-120"]'))).toBe(true);
    const topOf = async (id: string) => (await panel().locator(`[data-message-id="${id}"]`).boundingBox())!.y;

    // Scrolled near the top: the next older page comes, and msg-71 stays where it was.
    let release: () => void = () => {};
    const held = new Promise<void>((done) => (release = done));
    const hold = async (route: Route) => {
      await held;
      await route.continue();
    };
    await page.route(/conversation\/long-conversation\?limit=50&offset=50$/, hold);
    await messagesBox().evaluate((box) => (box.scrollTop = 0));
    await expect.poll(() => conversationReads.some((r) => r.endsWith('offset=50'))).toBe(true);
    const before = await topOf('msg-71');
    release();
    await expect.poll(count).toBe('100 messages');
    expect(Math.abs((await topOf('msg-71')) - before)).toBeLessThanOrEqual(1);
    await page.unroute(/conversation\/long-conversation/, hold);

    // The button does the same wherever the list stands.
    const firstShown = await topOf('msg-71');
    await panel()
      .locator('[data-chat="load-older"] button, button[data-chat="load-older"]')
      .first()
      .evaluate((b) => (b as HTMLElement).click());
    await expect.poll(count).toBe('120 messages');
    expect(Math.abs((await topOf('msg-71')) - firstShown)).toBeLessThanOrEqual(1);
    expect(await panel().locator('[data-chat="load-older"]').count()).toBe(0);
    expect(conversationReads.slice(-3)).toEqual([
      'long-conversation?limit=50&offset=0',
      'long-conversation?limit=50&offset=50',
      'long-conversation?limit=50&offset=100',
    ]);
    await backToList();
  });
});
