// The terminal overlay in Chromium as the desktop shell's page: the shell's global object is there,
// so terminals speak the local protocol of the service's /ws/terminal and discovery polls.
import { join } from 'node:path';
import { mkdirSync } from 'node:fs';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page, Request, WebSocketRoute } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness, DEADLINE_MS } from './harness';
import {
  addTerminal,
  inStores,
  recordSocketFrames,
  resetTerminals,
  sentFrames,
  waitConnected,
  waitForPaneText,
} from './terminalHelpers';

const ENV = 'env-native';
const REPO = { path: ENV, name: 'native', isGitRepo: true, environmentId: ENV };
const shot = (page: Page, name: string) => page.screenshot({ path: join(shotsDir, `terminal-native-${name}.png`) });

let h: PageHarness;
const listings: number[] = [];
const deletions: string[] = [];

const overlay = () => h.page.locator('[data-overlay="terminal"]');

async function openOverlay(): Promise<void> {
  await overlay().click();
  await h.page.locator('[data-view="terminal-main"]').waitFor();
}

async function closeOverlay(): Promise<void> {
  await overlay().click();
  await h.page.locator('[data-view="terminal-main"]').waitFor({ state: 'detached' });
}

// Keystrokes of the local protocol: the text itself, one frame each (the widget's own answers to
// the terminal's queries left out).
const keyFrames = async (page: Page, from: number) =>
  (await sentFrames(page))
    .slice(from)
    .filter((f) => f.url.endsWith('/ws/terminal') && !f.text.startsWith('{') && !f.text.startsWith('\x1b'));

beforeAll(async () => {
  h = await startPageHarness({
    initScript: `window.__ZELVO__ = {};\n${recordSocketFrames}`,
    prepareHome: (home) => mkdirSync(join(home, 'Quorvel', ENV), { recursive: true }),
  });
  h.page.on('request', (request: Request) => {
    if (request.url().endsWith('/terminal/all-sessions')) listings.push(Date.now());
    if (request.method() === 'DELETE' && request.url().includes('/terminal/')) deletions.push(new URL(request.url()).pathname);
  });
  await h.open('/');
  await h.page.locator('[data-module="code"]').waitFor();
  await inStores(h.page, 'await global.init(); await global.setRepository(arg);', REPO);
  // The code module's terminal drawer polls for sessions too while it is shown: show the file panel.
  await inStores(h.page, "code.contextTab = 'file'");
});
afterAll(async () => {
  await h?.close();
});
beforeEach(async () => {
  if ((await h.page.locator('[data-view="terminal-main"]').count()) === 0) await openOverlay();
  await resetTerminals(h.page);
});

describe('terminal overlay inside the shell', () => {
  it('polls for tmux sessions while the overlay is open, and not after it closed three times', async () => {
    await closeOverlay();
    const start = listings.length;
    await openOverlay();
    // One run at once, the next 5000 ms later.
    await expect.poll(() => listings.length - start, { timeout: DEADLINE_MS, interval: 200 }).toBe(2);
    await closeOverlay();
    for (let i = 0; i < 2; i++) {
      await openOverlay();
      await closeOverlay();
    }
    const after = listings.length;
    await h.page.waitForTimeout(5600);
    expect(listings.length).toBe(after);
    expect(
      h.consoleLines.filter((l) => l.includes('[Terminal] Stopped session discovery polling')).length,
    ).toBeGreaterThanOrEqual(3);
  });

  it('connects again from "Disconnected" after a lost socket, and sends each key once', async () => {
    let live: WebSocketRoute | null = null;
    // While the service is "gone", every socket the page opens is lost at once.
    let gone = false;
    let refused = 0;
    await h.page.routeWebSocket(/:4446\/ws\/terminal$/, (ws) => {
      if (gone) {
        refused += 1;
        return void ws.close({ code: 4001, reason: 'lost' });
      }
      ws.connectToServer();
      live = ws;
    });
    try {
      const id = await addTerminal(h.page);
      gone = true;
      await live!.close({ code: 4001, reason: 'lost' });
      // Its three reconnects are lost too: the connection stays lost.
      await expect.poll(() => refused, { timeout: DEADLINE_MS }).toBe(3);
      const lost = h.page.locator(`[data-pane="${id}"] [data-overlay-kind="disconnected"]`);
      await lost.waitFor();
      gone = false;
      await shot(h.page, 'disconnected');
      const from = (await sentFrames(h.page)).length;
      await lost.getByRole('button', { name: 'Connect' }).click();
      await waitConnected(h.page, id);
      // Attached to the same tmux session.
      const start = (await sentFrames(h.page)).slice(from).find((f) => f.text.startsWith('{"type":"start"'))!;
      expect(JSON.parse(start.text).tmuxSessionId).toBe(await inStores(h.page, 'return terminal.sessions[0].tmuxSessionId'));
      await h.page.keyboard.type('echo abc');
      await waitForPaneText(h.page, id, 'echo abc');
      expect((await keyFrames(h.page, from)).map((f) => f.text)).toEqual(['e', 'c', 'h', 'o', ' ', 'a', 'b', 'c']);
      await h.page.keyboard.press('Control+u');
    } finally {
      await h.page.unrouteAll();
    }
  });

  it('the Sessions tab adds, copies and closes sessions; closing ends the tmux session, and discovery drops it', async () => {
    const sessions = h.page.locator('[data-tab="sessions"]');
    await sessions.locator('[data-empty="sessions"]').waitFor();
    await sessions.locator('[data-action="new-terminal"]').click();
    const [first] = await inStores<{ id: string; name: string; tmuxSessionId: string }[]>(
      h.page,
      'return terminal.tiledSessions',
    );
    expect(first!.name).toBe('Terminal 1');
    await waitConnected(h.page, first!.id);
    await waitForPaneText(h.page, first!.id, '#');

    await sessions.locator(`[data-session-row="${first!.id}"]`).click({ button: 'right' });
    await h.page.locator('.q-menu .q-item', { hasText: 'Duplicate' }).click();
    const names = await inStores<string[]>(h.page, 'return terminal.tiledSessions.map((s) => s.name)');
    expect(names).toEqual(['Terminal 1', 'Terminal 1 (copy)']);

    await sessions.locator(`[data-session-row="${first!.id}"]`).click({ button: 'right' });
    await h.page.locator('.q-menu .q-item', { hasText: 'Rename' }).click();
    const dialog = h.page.locator('[data-dialog="rename-terminal"]');
    await dialog.locator('input').fill('  build  ');
    await h.page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    expect(await h.page.locator(`[data-pane="${first!.id}"] .terminal-pane__name`).innerText()).toBe('build');
    await shot(h.page, 'sessions');

    await sessions.locator(`[data-session-row="${first!.id}"] [aria-label="Close Terminal"]`).click();
    // Out of the layout, still listed until discovery finds its tmux session gone.
    await expect
      .poll(() =>
        inStores(
          h.page,
          'return [terminal.tiledSessionIds.includes(arg), terminal.sessions.some((s) => s.id === arg)]',
          first!.id,
        ),
      )
      .toEqual([false, true]);
    expect(deletions).toContain(`/terminal/${ENV}/sessions/${first!.tmuxSessionId}`);
    // The kill may still be under way when a listing is asked for; the next one no longer has it.
    await expect
      .poll(() =>
        inStores(
          h.page,
          'await terminal.discoverTmuxSessions(); return terminal.sessions.filter((s) => s.id === arg.id || s.tmuxSessionId === arg.tmuxSessionId)',
          first,
        ),
      )
      .toEqual([]);
    expect(await inStores(h.page, 'return terminal.tiledSessions.map((s) => s.name)')).toEqual(['Terminal 1 (copy)']);
  });

  it('a terminal the service refuses to start shows its reason, and discovery keeps it', async () => {
    const id = await inStores<string>(h.page, "return terminal.addTiledTerminal({ environmentId: 'env-gone' }).id");
    const refused = h.page.locator(`[data-pane="${id}"] [data-overlay-kind="error"]`);
    await refused.waitFor();
    expect(await refused.innerText()).toContain('Project not found: env-gone');
    await shot(h.page, 'refused');
    await inStores(h.page, 'await terminal.discoverTmuxSessions()');
    expect(
      await inStores(h.page, 'const s = terminal.sessions.find((x) => x.id === arg); return s && [s.state, s.error]', id),
    ).toEqual(['error', 'Project not found: env-gone']);
    // "Retry" asks again, and is refused again for the same reason.
    const starts = (await sentFrames(h.page)).filter((f) => f.text.startsWith('{"type":"start"')).length;
    await refused.getByRole('button', { name: 'Retry' }).click();
    await expect
      .poll(async () => (await sentFrames(h.page)).filter((f) => f.text.startsWith('{"type":"start"')).length)
      .toBe(starts + 1);
    await refused.waitFor();
    expect(await refused.innerText()).toContain('Project not found: env-gone');
  });

  it("types files dropped from the desktop through the shell's drag events", async () => {
    // The shell's event interface, as far as drag events go: the test raises them.
    await h.page.evaluate(() => {
      const w = window as unknown as Record<string, unknown>;
      const handlers: Record<string, ((event: unknown) => void)[]> = {};
      w.__dragHandlers = handlers;
      w.__ZELVO__ = {
        core: {
          invoke: (cmd: string) =>
            cmd === 'plugin:event|listen' ? Promise.resolve(1) : Promise.reject(new Error('not in this test')),
        },
      };
      w.__ZELVO_INTERNALS__ = {
        listen: (name: string, handler: (event: unknown) => void) => ((handlers[name] ??= []).push(handler), 1),
        unlisten: () => undefined,
        dispatchEvent: () => undefined,
        metadata: { currentWindow: { label: 'main' } },
      };
    });
    try {
      const id = await addTerminal(h.page);
      const raise = (type: string, x: number, y: number, paths: string[] = []) =>
        h.page.evaluate(
          ([t, px, py, p]) => {
            const handlers = (window as unknown as { __dragHandlers: Record<string, ((e: unknown) => void)[]> }).__dragHandlers;
            for (const handler of handlers[`zelvo://drag-${t}`] ?? [])
              handler({ event: t, id: 1, payload: { paths: p, position: { x: px, y: py } } });
          },
          [type, x, y, paths] as const,
        );
      const box = (await h.page.locator(`[data-pane="${id}"] .terminal-instance`).boundingBox())!;
      const marked = () => h.page.locator(`[data-pane="${id}"] .terminal-drop-target`).count();
      await raise('enter', 5, 5);
      expect(await marked()).toBe(0);
      await raise('over', box.x + 20, box.y + 20);
      expect(await marked()).toBe(1);
      await shot(h.page, 'drop-target');
      await raise('leave', 0, 0);
      expect(await marked()).toBe(0);
      await raise('over', box.x + 20, box.y + 20);
      const from = (await sentFrames(h.page)).length;
      await raise('drop', box.x + 30, box.y + 30, ['/tmp/my dir/a b.txt', "/tmp/it's", '/tmp/bad\nname']);
      expect(await marked()).toBe(0);
      await waitForPaneText(h.page, id, "'/tmp/my dir/a b.txt' '/tmp/it'\\''s'");
      expect((await keyFrames(h.page, from)).map((f) => f.text)).toEqual(["'/tmp/my dir/a b.txt' '/tmp/it'\\''s'"]);
      expect(
        h.consoleLines.some((l) =>
          l.includes('[TerminalInstance] Not typing a dropped path with a control character: "/tmp/bad\\nname"'),
        ),
      ).toBe(true);
      // A drop outside the view types nothing.
      await raise('drop', box.x - 50, box.y + 30, ['/tmp/x']);
      await h.page.waitForTimeout(200);
      expect(await keyFrames(h.page, from)).toHaveLength(1);
      await h.page.keyboard.press('Control+u');
    } finally {
      await h.page.evaluate(() => {
        const w = window as unknown as Record<string, unknown>;
        w.__ZELVO__ = {};
        delete w.__ZELVO_INTERNALS__;
      });
    }
  });
});
