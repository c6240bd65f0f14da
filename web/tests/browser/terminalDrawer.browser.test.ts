// The code module's terminal drawer, its terminal tabs and the pop-out terminal page in Chromium as the
// desktop shell's page (the local protocol of the service's /ws/terminal), against the real service and tmux.
import { join } from 'node:path';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page, Request, WebSocketRoute } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness, DEADLINE_MS } from './harness';
import { inStores, recordSocketFrames, resetTerminals, sentFrames, typeLine, type SentFrame } from './terminalHelpers';

const ENV = 'env-drawer';
// A name pushed to the code host and cloned: Ctrl-U, a command and a carriage return.
const HOSTILE_NAME = 'notes\x15touch PWNED\r.md';
const REPO = { path: ENV, name: 'drawer', isGitRepo: true, environmentId: ENV };
const shot = (page: Page, name: string) => page.screenshot({ path: join(shotsDir, `terminal-drawer-${name}.png`) });

let h: PageHarness;
const deletions: string[] = [];

const panel = () => h.page.locator('[data-view="terminals-panel"]');
const drawerText = (page: Page) => page.locator('[data-drawer="tabs"] .xterm-rows').innerText();
const isKeys = (f: SentFrame) => f.url.endsWith('/ws/terminal') && !f.text.startsWith('{') && !f.text.startsWith('\x1b');
const keyFrames = async (page: Page) => (await sentFrames(page)).filter(isKeys).map((f) => f.text);
const startFrames = async (page: Page) =>
  (await sentFrames(page))
    .filter((f) => f.text.startsWith('{"type":"start"'))
    .map((f) => JSON.parse(f.text) as { tmuxSessionId: string });

async function waitDrawerConnected(page: Page): Promise<void> {
  await page.waitForFunction(
    () => {
      const view = document.querySelector('[data-drawer="tabs"] .terminal-instance');
      return view !== null && !view.classList.contains('terminal-has-overlay');
    },
    undefined,
    { timeout: DEADLINE_MS },
  );
}

// The new session is the drawer's active tab.
async function newSession(kind: 'terminal' | 'claude'): Promise<{ id: string; tmuxSessionId: string }> {
  await panel().locator('[data-drawer-add]').first().click();
  await h.page.locator(`[data-drawer-menu] [data-new-session="${kind}"]`).click();
  return inStores(
    h.page,
    'const s = terminal.sessions.find((x) => x.id === code.activeDrawerTerminalId); return { id: s.id, tmuxSessionId: s.tmuxSessionId }',
  );
}

beforeAll(async () => {
  h = await startPageHarness({
    initScript: `window.__ZELVO__ = {};\n${recordSocketFrames}`,
    prepareHome: (home) => {
      mkdirSync(join(home, 'Quorvel', ENV, 'src'), { recursive: true });
      writeFileSync(join(home, 'Quorvel', ENV, 'src', 'notes.md'), '# notes\n');
      writeFileSync(join(home, 'Quorvel', ENV, HOSTILE_NAME), 'x\n');
    },
  });
  h.page.on('request', (request: Request) => {
    if (request.method() === 'DELETE' && request.url().includes('/terminal/')) deletions.push(new URL(request.url()).pathname);
  });
  await h.open('/');
  await h.page.locator('[data-module="code"]').waitFor();
  await inStores(h.page, 'await global.init(); await global.setRepository(arg);', REPO);
  await h.page.locator('[data-context-tab="terminals"]').click();
  await panel().waitFor();
});
afterAll(async () => {
  await h?.close();
});
beforeEach(async () => {
  await inStores(h.page, 'code.closeDrawerTerminal()');
  await resetTerminals(h.page);
});

describe('terminal drawer', () => {
  it('"Claude" types claude and a line feed once: not again after a lost socket, nor in a new view', async () => {
    let live: WebSocketRoute | null = null;
    await h.page.routeWebSocket(/:4446\/ws\/terminal$/, (ws) => {
      ws.connectToServer();
      live = ws;
    });
    try {
      const claude = await newSession('claude');
      await waitDrawerConnected(h.page);
      await expect.poll(() => keyFrames(h.page)).toContain('claude\n');
      await expect.poll(() => drawerText(h.page)).toContain('claude');
      expect(
        await inStores(h.page, 'return terminal.sessions.find((s) => s.id === arg).initialCommand', claude.id),
      ).toBeUndefined();
      await shot(h.page, 'claude');

      // The socket is lost and the view connects again to the same tmux session.
      await live!.close({ code: 4001, reason: 'lost' });
      const lost = panel().locator('[data-overlay-kind="disconnected"]');
      await lost.waitFor();
      await lost.getByRole('button', { name: 'Connect' }).click();
      await waitDrawerConnected(h.page);
      expect((await startFrames(h.page)).map((f) => f.tmuxSessionId)).toEqual([claude.tmuxSessionId, claude.tmuxSessionId]);

      // Another tab, then back: a new view of the Claude session.
      await newSession('terminal');
      await waitDrawerConnected(h.page);
      await panel().locator(`[data-drawer-tab="${claude.id}"]`).click();
      await waitDrawerConnected(h.page);
      await h.page.waitForTimeout(400);
      expect((await keyFrames(h.page)).filter((k) => k.includes('claude'))).toEqual(['claude\n']);
    } finally {
      await h.page.unrouteAll();
    }
  });

  it('a tab closed with its own button leaves the session; closed from the list, the session and its tmux session end', async () => {
    const kept = await newSession('terminal');
    await waitDrawerConnected(h.page);
    const ended = await newSession('terminal');
    await waitDrawerConnected(h.page);
    expect(await panel().locator('[data-drawer-tab] [data-tab-name]').allInnerTexts()).toEqual(['drawer 1', 'drawer 2']);

    await panel().locator(`[data-drawer-tab="${kept.id}"] [aria-label="Close tab"]`).click();
    expect(
      await inStores(
        h.page,
        'return [code.drawerTerminalIds, code.activeDrawerTerminalId, terminal.sessions.map((s) => s.id).filter((id) => arg.includes(id))]',
        [kept.id, ended.id],
      ),
    ).toEqual([[ended.id], ended.id, [kept.id, ended.id]]);
    // "Open Existing" offers the session again.
    await panel().locator('[data-drawer-add]').click();
    await h.page.locator(`[data-drawer-menu] [data-open-existing="${kept.id}"]`).waitFor();
    await shot(h.page, 'add-menu');
    await h.page.keyboard.press('Escape');

    await panel().locator('[data-drawer-back]').click();
    await panel().locator('[data-drawer="list"]').waitFor();
    // Of no environment, so without a tmux session that discovery would find missing and drop.
    const review = await inStores<string>(h.page, "return terminal.createSession({ name: 'Claude Review' }).id");
    expect(await panel().locator('[data-drawer-section]').allInnerTexts()).toEqual(['DRAWER', 'OTHER']);
    const reviewIcon = panel().locator(`[data-drawer-row="${review}"] [data-row-icon]`);
    expect([await reviewIcon.innerText(), await reviewIcon.getAttribute('class')]).toEqual([
      'smart_toy',
      expect.stringContaining('text-purple'),
    ]);
    await shot(h.page, 'list');
    await panel().locator(`[data-drawer-row="${ended.id}"] [aria-label="Close Terminal"]`).click();
    // Discovery may adopt tmux sessions that earlier tests left in the service: only these three count.
    const known = [kept.id, ended.id, review];
    await expect
      .poll(() => inStores<string[]>(h.page, 'return terminal.sessions.map((s) => s.id).filter((id) => arg.includes(id))', known))
      .toEqual([kept.id, review]);
    expect(deletions).toContain(`/terminal/${ENV}/sessions/${ended.tmuxSessionId}`);
    expect(deletions).not.toContain(`/terminal/${ENV}/sessions/${kept.tmuxSessionId}`);
  });
});

describe('terminal tabs of the editing pane', () => {
  const tabView = (id: string) => `[data-content="terminal"] [data-pane="${id}"]`;
  const viewText = (selector: string) => h.page.locator(`${selector} .xterm-rows`).innerText();
  const waitLive = (selector: string) =>
    h.page.waitForFunction(
      (sel) => {
        const view = document.querySelector(`${sel} .terminal-instance`);
        return view !== null && !view.classList.contains('terminal-has-overlay');
      },
      selector,
      { timeout: DEADLINE_MS },
    );
  const typeIn = async (selector: string, line: string) => {
    await h.page.locator(`${selector} .xterm-screen`).click();
    await typeLine(h.page, line);
  };
  const drawer = '[data-drawer="tabs"]';

  beforeEach(async () => {
    await inStores(h.page, 'for (const t of [...code.terminalTabs]) code.closeTerminalTab(t.id)');
  });

  it('a session shown as a tab and in the drawer shows its output in both and takes keys from both; either view closes alone', async () => {
    const s = await newSession('terminal');
    await waitDrawerConnected(h.page);
    await inStores(
      h.page,
      'const s = terminal.sessions.find((x) => x.id === arg); code.openTerminalTab({ sessionId: s.id, tmuxSessionId: s.tmuxSessionId, name: s.name })',
      s.id,
    );
    await waitLive(tabView(s.id));
    await waitLive(drawer);

    await typeIn(drawer, 'echo "from the drawer: $((6*7))"');
    await expect.poll(() => viewText(tabView(s.id))).toContain('from the drawer: 42');
    await expect.poll(() => viewText(drawer)).toContain('from the drawer: 42');
    await typeIn(tabView(s.id), 'echo "from the tab: $((7*7))"');
    await expect.poll(() => viewText(drawer)).toContain('from the tab: 49');
    await expect.poll(() => viewText(tabView(s.id))).toContain('from the tab: 49');
    await shot(h.page, 'two-views');

    // The drawer's view goes: the tab's view stays connected on the same socket.
    const starts = (await startFrames(h.page)).length;
    await panel().locator(`[data-drawer-tab="${s.id}"] [aria-label="Close tab"]`).click();
    await typeIn(tabView(s.id), 'echo "the tab alone: $((8*8))"');
    await expect.poll(() => viewText(tabView(s.id))).toContain('the tab alone: 64');
    expect(await inStores(h.page, 'return terminal.sessions.find((x) => x.id === arg).state', s.id)).toBe('connected');

    // Shown in the drawer again, then the tab goes: the drawer's view stays live.
    await inStores(h.page, 'code.openTerminalInDrawer(arg)', s.id);
    await waitLive(drawer);
    await inStores(h.page, 'code.closeTerminalTab(arg)', s.id);
    await typeIn(drawer, 'echo "the drawer alone: $((9*9))"');
    await expect.poll(() => viewText(drawer)).toContain('the drawer alone: 81');
    // One new socket, for the drawer's new view; none for closing a view.
    expect((await startFrames(h.page)).length).toBe(starts + 1);
  });

  it('"Open Terminal Here" and "Open in Vim" run in the pane, in their folder, once; a name with a control character opens nothing', async () => {
    const row = (path: string) => h.page.locator(`.file-tree-node[data-path="${path}"] > .tree-item`);
    const choose = async (target: ReturnType<typeof row>, label: string) => {
      await expect.poll(() => h.page.locator('.tree-menu').count()).toBe(0);
      await target.click({ button: 'right' });
      await h.page
        .locator('.tree-menu .q-item')
        .filter({ has: h.page.locator('.q-item__section--main', { hasText: new RegExp(`^${label}$`) }) })
        .click();
    };
    const activeTab = () =>
      inStores<{ id: string; name: string; command?: string }>(
        h.page,
        'const t = code.activeTerminalTab; return t && { id: t.id, name: t.name, command: t.command }',
      );
    const from = (await sentFrames(h.page)).length;
    const typedCommands = async () =>
      (await sentFrames(h.page))
        .slice(from)
        .filter((f) => isKeys(f) && f.text.endsWith('\n'))
        .map((f) => f.text);

    await choose(row('./src'), 'Open Terminal Here');
    const here = await activeTab();
    expect(here.name).toBe('Terminal: src');
    await waitLive(tabView(here.id));
    await expect.poll(typedCommands).toContain("cd 'src'\n");
    await h.page.locator(`${tabView(here.id)} .xterm-screen`).click();
    await typeLine(h.page, 'echo "here: $PWD"');
    await expect.poll(() => viewText(tabView(here.id))).toContain(`here: ${h.service.home}/Quorvel/${ENV}/src`);
    expect((await activeTab()).command).toBeUndefined();

    await row('./src').click();
    await choose(row('./src/notes.md'), 'Open in Vim');
    const vim = await activeTab();
    expect(vim.name).toBe('vim: notes.md');
    await waitLive(tabView(vim.id));
    await expect.poll(() => viewText(tabView(vim.id))).toContain('"notes.md"');
    await shot(h.page, 'vim-tab');
    // The keys go to the view that has the focus: the vim view, not the tree whose menu opened it.
    await h.page.locator(`${tabView(vim.id)} .xterm-screen`).click();
    await typeLine(h.page, ':pwd');
    await expect.poll(() => viewText(tabView(vim.id))).toContain(`${h.service.home}/Quorvel/${ENV}/src`);
    await typeLine(h.page, ':q');
    await expect.poll(() => viewText(tabView(vim.id))).not.toContain('"notes.md"');

    // Back to the first tab: a new view of its session, which does not run the command again.
    await h.page.locator(`[data-tab-id="${here.id}"]`).click();
    await waitLive(tabView(here.id));
    // A command typed again on connecting would come before this line's answer.
    await h.page.locator(`${tabView(here.id)} .xterm-screen`).click();
    await typeLine(h.page, 'echo "back: $((6 * 7))"');
    await expect.poll(() => viewText(tabView(here.id))).toContain('back: 42');
    expect((await typedCommands()).filter((c) => c.startsWith('cd '))).toEqual(["cd 'src'\n", "cd 'src' && vim 'notes.md'\n"]);

    const tabs = await inStores<number>(h.page, 'return code.terminalTabs.length');
    await choose(h.page.locator('.file-tree-node > .tree-item', { hasText: 'touch PWNED' }), 'Open in Vim');
    await h.page
      .locator('.q-notification__message', { hasText: 'Not opened in a terminal: the name holds a control character' })
      .waitFor();
    expect(await inStores<number>(h.page, 'return code.terminalTabs.length')).toBe(tabs);
    expect(existsSync(join(h.service.home, 'Quorvel', ENV, 'PWNED'))).toBe(false);
    expect(existsSync(join(h.service.home, 'Quorvel', ENV, 'src', 'PWNED'))).toBe(false);
  });
});

describe('pop-out terminal page', () => {
  const popupSessions = (page: Page) =>
    inStores<{ id: string; name: string; tmuxSessionId: string }[]>(page, 'return terminal.sessions');

  it('without an environment id shows "No environment ID provided" and opens no socket', async () => {
    const page = await h.context.newPage();
    try {
      await page.goto(`${h.origin}/terminal-popup?name=Lost&sessionId=term-1`);
      await page.locator('[data-popup-error]').waitFor();
      expect(await page.locator('[data-popup-error]').innerText()).toContain('No environment ID provided');
      expect(await popupSessions(page)).toEqual([]);
      await page.waitForTimeout(300);
      expect(await sentFrames(page)).toEqual([]);
    } finally {
      await page.close();
    }
  });

  it('with a tmux id reattaches to it under the given name; a command in an address it was not sent by the app is not typed', async () => {
    const page = await h.context.newPage();
    try {
      await page.goto(
        `${h.origin}/terminal-popup?environmentId=${ENV}&name=Reattached&tmuxSessionId=sess-popup-1&command=echo+INJECTED`,
      );
      await page.locator('[data-view="terminal-popup"] .terminal-instance').waitFor();
      await expect.poll(() => page.title()).toBe('Terminal: Reattached');
      expect(new URL(page.url()).search).toBe(`?environmentId=${ENV}&name=Reattached&tmuxSessionId=sess-popup-1`);
      const [record] = await popupSessions(page);
      expect(record!.id).toMatch(/^popup-\d+-[0-9a-z]{1,9}$/);
      expect(record!.tmuxSessionId).toBe('sess-popup-1');
      await expect.poll(async () => (await startFrames(page)).map((f) => f.tmuxSessionId)).toEqual(['sess-popup-1']);
      await page.waitForTimeout(400);
      expect(await keyFrames(page)).toEqual([]);
      // No sessionId: nothing to pop back to.
      expect(await page.getByRole('button', { name: 'Pop Back to Main Window' }).count()).toBe(0);
      expect(await page.getByRole('button', { name: 'Close' }).count()).toBe(1);

      // Leaving the page takes its session out of the store.
      await page.evaluate(() =>
        (
          document.querySelector('#q-app') as unknown as {
            __vue_app__: { config: { globalProperties: { $router: { push(p: string): Promise<void> } } } };
          }
        ).__vue_app__.config.globalProperties.$router.push('/'),
      );
      await expect.poll(() => popupSessions(page).then((s) => s.filter((x) => x.id === record!.id))).toEqual([]);
    } finally {
      await page.close();
    }
  });

  it('opened by the app with a command, without a tmux id: a new session types the command once and the address drops it', async () => {
    const [popup] = await Promise.all([
      h.context.waitForEvent('page'),
      h.page.evaluate(() =>
        window.open(
          `/terminal-popup?sessionId=term-x&name=Built&environmentId=env-drawer&command=echo+QV%24((40%2B2))`,
          'terminal-term-x',
        ),
      ),
    ]);
    try {
      await popup!.locator('[data-view="terminal-popup"] .terminal-instance').waitFor();
      await expect.poll(() => popup!.title()).toBe('Terminal: Built');
      expect(new URL(popup!.url()).searchParams.has('command')).toBe(false);
      await expect.poll(() => popup!.locator('.xterm-rows').innerText(), { timeout: DEADLINE_MS }).toContain('QV42');
      const [session] = await popupSessions(popup!);
      expect(session!.tmuxSessionId).toMatch(/^sess-/);
      expect(await keyFrames(popup!)).toEqual(['echo QV$((40+2))\n']);
      await popup!.screenshot({ path: join(shotsDir, 'terminal-drawer-popup.png') });
      // The shell's global object is a stand-in here, so raising the event fails: that is logged and
      // the window stays.
      const lines: string[] = [];
      popup!.on('console', (m) => lines.push(m.text()));
      await popup!.getByRole('button', { name: 'Pop Back to Main Window' }).click();
      await expect.poll(() => lines.some((l) => l.startsWith('[TerminalPopup] Failed to pop back:'))).toBe(true);
      expect(popup!.isClosed()).toBe(false);
      // Outside the shell it focuses the window that opened it and closes itself. The page may close
      // before the click has finished its own steps, which then ends with "Target page … closed".
      await popup!.evaluate(() => delete (window as unknown as { __ZELVO__?: unknown }).__ZELVO__);
      const closed = popup!.waitForEvent('close');
      await popup!
        .getByRole('button', { name: 'Pop Back to Main Window' })
        .click()
        .catch((error: unknown) => {
          if (!popup!.isClosed()) throw error;
        });
      await closed;
    } finally {
      if (!popup!.isClosed()) await popup!.close();
    }
  });
});
