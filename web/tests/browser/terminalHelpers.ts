// Driving the terminal module of the built page: its stores, its panes and what its sockets sent.
import { request } from 'node:http';
import type { Page } from 'playwright-core';
import { SERVICE_PORT, DEADLINE_MS } from './harness';

// Records every frame the page's sockets send, as text (binary frames decoded), with the address.
export const recordSocketFrames = `
  window.__sent = [];
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    const text = typeof data === 'string' ? data : new TextDecoder().decode(data);
    window.__sent.push({ url: this.url, text });
    return send.call(this, data);
  };
`;

export interface SentFrame {
  url: string;
  text: string;
}

declare global {
  interface Window {
    __sent: SentFrame[];
  }
}

/** Runs page code with the stores at hand: `terminal`, `code` and `global`. */
export function inStores<T>(page: Page, body: string, arg?: unknown): Promise<T> {
  return page.evaluate(
    async ([code, value]) => {
      const app = (
        document.querySelector('#q-app') as unknown as {
          __vue_app__: { config: { globalProperties: { $pinia: { _s: Map<string, unknown> } } } };
        }
      ).__vue_app__;
      const stores = app.config.globalProperties.$pinia._s;
      const run = new Function('terminal', 'code', 'global', 'arg', `return (async () => { ${code} })()`);
      return run(stores.get('terminal'), stores.get('code-module'), stores.get('global'), value);
    },
    [body, arg] as const,
  ) as Promise<T>;
}

/** A terminal token the service issued, for a page that has one from an earlier visit. */
export function issueTerminalToken(): Promise<{ token: string; expiresIn: number }> {
  return new Promise((resolve, reject) => {
    const req = request(
      {
        host: '127.0.0.1',
        port: SERVICE_PORT,
        method: 'POST',
        path: '/terminal/token',
        headers: { 'X-GitHub-Token': 'gh-test' },
      },
      (res) => {
        let body = '';
        res.setEncoding('utf8').on('data', (chunk: string) => (body += chunk));
        res.on('end', () =>
          res.statusCode === 200 ? resolve(JSON.parse(body)) : reject(new Error(`token: ${res.statusCode} ${body}`)),
        );
      },
    );
    req.on('error', reject);
    req.end();
  });
}

/** The visible text of a pane's terminal. */
export const paneText = (page: Page, sessionId: string) => page.locator(`[data-pane="${sessionId}"] .xterm-rows`).innerText();

export async function waitForPaneText(page: Page, sessionId: string, text: string, timeout = DEADLINE_MS): Promise<void> {
  await page.waitForFunction(
    ([id, expected]) =>
      (document.querySelector(`[data-pane="${id}"] .xterm-rows`) as HTMLElement | null)?.innerText.includes(expected) ?? false,
    [sessionId, text] as const,
    { timeout },
  );
}

export const sentFrames = (page: Page) => page.evaluate(() => window.__sent);

// Ends every tmux session of the service, so that discovery has nothing of an earlier test to adopt.
async function endTmuxSessions(): Promise<void> {
  const base = `http://127.0.0.1:${SERVICE_PORT}`;
  const listed = (await (await fetch(`${base}/terminal/all-sessions`)).json()) as { id: string; projectId?: string }[];
  for (const { id, projectId } of listed) {
    if (projectId)
      await fetch(`${base}/terminal/${encodeURIComponent(projectId)}/sessions/${encodeURIComponent(id)}`, { method: 'DELETE' });
  }
}

/**
 * Takes every session out of the layout and the store (their views release their sockets) and ends
 * the service's tmux sessions.
 */
export async function resetTerminals(page: Page): Promise<void> {
  await inStores(page, 'terminal.tiledSessionIds = []');
  await endTmuxSessions();
  await inStores(
    page,
    `
    for (const s of [...terminal.sessions]) terminal.removeSession(s.id);
    if (terminal.layoutMode !== 'stacked') terminal.toggleLayoutMode();
    if (terminal.splitDirection !== 'horizontal') terminal.toggleSplitDirection();
    if (terminal.mainTerminalSide !== 'left') terminal.toggleMainTerminalSide();`,
  );
}

/** Waits until the pane's terminal shows no overlay. */
export async function waitConnected(page: Page, sessionId: string): Promise<void> {
  await page.locator(`[data-pane="${sessionId}"] .xterm-rows`).waitFor();
  await page.waitForFunction(
    (id) => {
      const view = document.querySelector(`[data-pane="${id}"] .terminal-instance`);
      return view !== null && !view.classList.contains('terminal-has-overlay');
    },
    sessionId,
    { timeout: DEADLINE_MS },
  );
}

/**
 * Connects a pane's session again with `connect` and waits until the service has attached it: the
 * socket is open before that, and keys typed in between would not reach the shell.
 */
export async function reconnectAttached(page: Page, sessionId: string, connect: () => Promise<void>): Promise<void> {
  await inStores(page, 'terminal.updateSessionClientCount(arg, 0)', sessionId);
  await connect();
  await waitConnected(page, sessionId);
  await page.waitForFunction(
    async (id) => {
      const app = (
        document.querySelector('#q-app') as unknown as {
          __vue_app__: {
            config: { globalProperties: { $pinia: { _s: Map<string, { sessions: { id: string; wsClientCount?: number }[] }> } } };
          };
        }
      ).__vue_app__;
      const session = app.config.globalProperties.$pinia._s.get('terminal')!.sessions.find((s) => s.id === id);
      return (session?.wsClientCount ?? 0) > 0;
    },
    sessionId,
    { timeout: DEADLINE_MS },
  );
}

/** Clicks "Add Terminal" and waits for the new pane's shell prompt; the session id. */
export async function addTerminal(page: Page): Promise<string> {
  const before = await inStores<string[]>(page, 'return terminal.tiledSessionIds');
  await page.locator('[data-action="add-terminal"]').click();
  const ids = await inStores<string[]>(page, 'return terminal.tiledSessionIds');
  const id = ids.find((x) => !before.includes(x))!;
  await waitConnected(page, id);
  await waitForPaneText(page, id, '#');
  return id;
}

/** Types a command line into the focused terminal and runs it. */
export async function typeLine(page: Page, line: string): Promise<void> {
  await page.keyboard.type(line);
  await page.keyboard.press('Enter');
}

/** Where each pane sits in the layout: L, R or LR (both halves) and T, B or TB. */
export function arrangement(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const layout = document.querySelector('[data-layout]')!.getBoundingClientRect();
    const midX = layout.left + layout.width / 2;
    const midY = layout.top + layout.height / 2;
    return [...document.querySelectorAll('[data-layout] > [data-pane]')].map((el) => {
      const r = el.getBoundingClientRect();
      const cols = r.left < midX && r.right > midX ? 'LR' : r.left < midX ? 'L' : 'R';
      const rows = r.top < midY && r.bottom > midY ? 'TB' : r.top < midY ? 'T' : 'B';
      return cols + rows;
    });
  });
}

/**
 * Waits until a pane's current search match (the widget selects it) is on the row that shows `text`, or,
 * for null, until no match is selected. The widget redraws its selection as it goes, so a moment without
 * one, or with the match of a shorter search typed on the way, is no answer.
 */
export async function waitForActiveMatch(page: Page, sessionId: string, text: string | null): Promise<void> {
  await page.waitForFunction(
    ([id, wanted]) => {
      const selected = document.querySelector(`[data-pane="${id}"] .xterm-selection div`);
      if (wanted === null || !selected) return wanted === null && !selected;
      const row = [...document.querySelectorAll(`[data-pane="${id}"] .xterm-rows > div`)].find((r) =>
        r.textContent?.includes(wanted),
      );
      if (!row) return false;
      const match = selected.getBoundingClientRect();
      const line = row.getBoundingClientRect();
      const middle = match.top + match.height / 2;
      return middle > line.top && middle < line.bottom;
    },
    [sessionId, text] as const,
    { timeout: DEADLINE_MS },
  );
}

/** Whether each pane highlights search matches. */
export const highlightsMatches = (page: Page, sessionIds: string[]) =>
  page.evaluate(
    (ids) => ids.map((id) => document.querySelectorAll(`[data-pane="${id}"] .xterm-find-result-decoration`).length > 0),
    sessionIds,
  );

/** Hovers a text shown in a pane until the widget offers a link there, and clicks it. */
export async function clickLink(page: Page, sessionId: string, text: string): Promise<void> {
  const point = await page.evaluate(
    ([id, wanted]) => {
      const rows = document.querySelector(`[data-pane="${id}"] .xterm-rows`)!;
      const walker = document.createTreeWalker(rows, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.textContent!.indexOf(wanted);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + wanted.length);
        const r = range.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      }
      throw new Error(`"${wanted}" is not shown`);
    },
    [sessionId, text] as const,
  );
  await page.mouse.move(point.x - 30, point.y);
  await page.mouse.move(point.x, point.y, { steps: 3 });
  await page.locator(`[data-pane="${sessionId}"] .xterm-cursor-pointer`).waitFor();
  await page.mouse.click(point.x, point.y);
}
