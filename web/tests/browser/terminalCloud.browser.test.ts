// The terminal overlay in Chromium, in cloud mode: its terminals go through the service's terminal
// proxy with a token the page kept from an earlier visit.
import { join } from 'node:path';
import { mkdirSync, writeFileSync } from 'node:fs';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness, DEADLINE_MS } from './harness';
import {
  addTerminal,
  arrangement,
  clickLink,
  highlightsMatches,
  inStores,
  issueTerminalToken,
  paneText,
  reconnectAttached,
  recordSocketFrames,
  resetTerminals,
  sentFrames,
  typeLine,
  waitConnected,
  waitForActiveMatch,
  waitForPaneText,
} from './terminalHelpers';

const ENV = 'env-app';
const REPO = { path: ENV, name: 'app', isGitRepo: true, environmentId: ENV };
const shot = (page: Page, name: string) => page.screenshot({ path: join(shotsDir, `terminal-${name}.png`) });

let h: PageHarness;
let token: { token: string; expiresIn: number };

async function tooltip(page: Page, target: Locator): Promise<string> {
  await page.mouse.move(5, 795);
  await target.hover();
  const tip = page.locator('.q-tooltip').last();
  await tip.waitFor();
  const text = await tip.evaluate((el) => el.textContent ?? '');
  await page.mouse.move(5, 795);
  await tip.waitFor({ state: 'detached' });
  return text;
}

// Input frames of the proxy protocol: "0" and the text.
const inputFrames = async (page: Page, sessionTmuxId: string) =>
  (await sentFrames(page))
    .filter((f) => f.url.includes(`/${sessionTmuxId}?`) && f.text.startsWith('0'))
    .map((f) => f.text.slice(1));

beforeAll(async () => {
  h = await startPageHarness({
    initScript: recordSocketFrames,
    prepareHome: (home) => {
      const dir = join(home, 'Quorvel', ENV, 'src', 'app');
      mkdirSync(dir, { recursive: true });
      writeFileSync(join(dir, 'main.ts'), 'export const main = 1;\n');
      mkdirSync(join(home, 'Quorvel', 'env-other'));
      mkdirSync(join(home, '.ssh'));
      mkdirSync(join(home, '.claude'));
    },
  });
  token = await issueTerminalToken();
  await h.open('/');
  await h.page.evaluate(
    ([t, e]) => {
      localStorage.setItem('quorvel-terminal-token', t);
      localStorage.setItem('quorvel-terminal-token-expiry', String(Date.now() + e * 1000));
    },
    [token.token, token.expiresIn] as const,
  );
  await h.open('/');
  await h.page.locator('[data-module="code"]').waitFor();
  await inStores(h.page, 'await global.init(); await global.setRepository(arg);', REPO);
  await h.page.locator('[data-overlay="terminal"]').click();
  await h.page.locator('[data-view="terminal-main"]').waitFor();
});
afterAll(async () => {
  await h?.close();
});
beforeEach(async () => {
  if ((await h.page.locator('.settings-modal').count()) > 0) await h.page.getByRole('button', { name: 'Close settings' }).click();
  await resetTerminals(h.page);
});
afterEach(async (context) => {
  if (context.task.result?.state === 'fail') {
    await shot(h.page, `failed-${context.task.name.slice(0, 20).replace(/\W+/g, '-')}`);
    console.log(h.consoleLines.slice(-25).join('\n'));
  }
});

describe('terminal overlay in cloud mode', () => {
  it('adds a terminal named after the repository, types into it and lists it', async () => {
    const add = h.page.locator('[data-action="add-terminal"]');
    expect(await tooltip(h.page, add)).toBe('Add Terminal (0/6)');
    await add.click();
    const [session] = await inStores<{ id: string; name: string; tmuxSessionId: string }[]>(
      h.page,
      'return terminal.tiledSessions',
    );
    expect(session!.name).toBe('app 1');
    await waitConnected(h.page, session!.id);
    await waitForPaneText(h.page, session!.id, '#');
    await typeLine(h.page, 'echo "QV$((40+2))"');
    await waitForPaneText(h.page, session!.id, 'QV42');
    expect(await h.page.locator(`[data-session-row="${session!.id}"]`).innerText()).toContain('app 1');
    expect(await tooltip(h.page, add)).toBe('Add Terminal (1/6)');
    expect(await tooltip(h.page, h.page.locator('[data-action="toggle-layout"]'))).toBe(' Switch to Tiled Layout ');
    // Each key reached the proxy once.
    expect((await inputFrames(h.page, session!.tmuxSessionId)).join('')).toContain('echo "QV$((40+2))"\r');
    await shot(h.page, 'single');

    // Pop Out: the pop-out page in a window of the session's own name; the session stays here.
    const [popup] = await Promise.all([
      h.context.waitForEvent('page'),
      h.page.locator(`[data-pane="${session!.id}"] [aria-label="Pop Out to Window"]`).click(),
    ]);
    await popup!.waitForLoadState();
    expect(popup!.url()).toBe(
      `${h.origin}/terminal-popup?environmentId=${ENV}&name=app+1&tmuxSessionId=${session!.tmuxSessionId}&sessionId=${session!.id}`,
    );
    expect(await popup!.evaluate(() => window.name)).toBe(`terminal-${session!.id}`);
    await popup!.close();
    expect(await inStores(h.page, 'return terminal.tiledSessionIds')).toEqual([session!.id]);
  });

  it("focusing a terminal of another repository's environment makes that repository current", async () => {
    const other = { path: 'env-other', name: 'other', isGitRepo: true, environmentId: 'env-other' };
    await inStores(h.page, 'global.availableRepositories = [arg.app, arg.other]', { app: REPO, other });
    const id = await inStores<string>(
      h.page,
      'return terminal.addTiledTerminal({ environmentId: "env-other", repoName: "other" }).id',
    );
    await waitConnected(h.page, id);
    // A connect focuses the terminal, which may already have switched: start again from "app",
    // with the focus elsewhere.
    await inStores(h.page, 'document.activeElement?.blur?.(); await global.setRepository(arg)', REPO);
    expect(await inStores(h.page, 'return global.currentRepository.name')).toBe('app');
    await h.page.locator(`[data-pane="${id}"] .xterm-screen`).click();
    await expect.poll(() => inStores(h.page, 'return global.currentRepository.name')).toBe('other');
    expect(h.consoleLines).toContain('log: [TerminalPane] Switching global repo context to: other');
    await inStores(h.page, 'await global.setRepository(arg)', REPO);
  });

  it('tiles one to four panes in both directions, with close buttons and toggles', async () => {
    await h.page.locator('[data-action="toggle-layout"]').click();
    expect(await tooltip(h.page, h.page.locator('[data-action="toggle-layout"]'))).toBe(' Switch to Stacked Layout ');
    const expected: Record<string, string[][]> = {
      horizontal: [['LRTB'], ['LTB', 'RTB'], ['LTB', 'RT', 'RB'], ['LT', 'LB', 'RT', 'RB']],
      vertical: [['LRTB'], ['LRT', 'LRB'], ['LRT', 'LB', 'RB'], ['LT', 'RT', 'LB', 'RB']],
    };
    for (let count = 1; count <= 4; count++) {
      // The key adds a terminal as the button does; Shift makes the reported letter "T".
      if (count === 3) await h.page.keyboard.press('Control+Shift+KeyT');
      else await addTerminal(h.page);
      await h.page.locator(`[data-layout="tiled"].layout-${count}`).waitFor();
      for (const direction of count === 1 ? (['horizontal'] as const) : (['horizontal', 'vertical'] as const)) {
        if ((await inStores(h.page, 'return terminal.splitDirection')) !== direction)
          await h.page.locator('[data-action="toggle-split"]').click();
        await h.page.locator(`[data-layout="tiled"].split-${direction}`).waitFor();
        expect(await arrangement(h.page), `${count} ${direction}`).toEqual(expected[direction]![count - 1]);
        if (count === 4 || (count === 3 && direction === 'vertical')) await shot(h.page, `tiled-${count}-${direction}`);
      }
      expect(await h.page.locator('[data-action="close-pane"]').count()).toBe(count === 1 ? 0 : count);
      expect(await h.page.locator('[data-action="toggle-split"]').count()).toBe(count === 1 ? 0 : 1);
    }
    expect(await tooltip(h.page, h.page.locator('[data-action="toggle-split"]'))).toBe('Vertical Split');
    expect(await h.page.locator('[data-action="add-terminal"]').isDisabled()).toBe(true);
    await h.page.keyboard.press('Control+Shift+KeyT');
    expect(await inStores(h.page, 'return terminal.sessions.length')).toBe(4);

    // Closing a pane takes the session out of the layout only.
    const second = await inStores<string>(h.page, 'return terminal.tiledSessionIds[1]');
    await h.page.locator(`[data-pane="${second}"] [data-action="close-pane"]`).click();
    await h.page.locator('[data-layout="tiled"].layout-3').waitFor();
    expect(await inStores(h.page, 'return [terminal.sessions.length, terminal.tiledSessionIds.includes(arg)]', second)).toEqual([
      4,
      false,
    ]);
    await h.page.waitForFunction(
      (id) => document.querySelector(`[data-session-row="${id}"]`)?.textContent?.includes('Container'),
      second,
    );
    expect(await inStores(h.page, 'return terminal.sessions.find((s) => s.id === arg).state', second)).toBe('disconnected');

    // Switching the layout gives every pane a new view, which attaches to the same shell.
    const shown = await inStores<string[]>(h.page, 'return terminal.tiledSessionIds');
    await h.page.locator(`[data-pane="${shown[0]}"] .xterm-screen`).click();
    await typeLine(h.page, 'export QV_KEPT=yes-$((6*7)); echo "set $QV_KEPT"');
    await waitForPaneText(h.page, shown[0]!, 'set yes-42');
    await h.page.locator('[data-action="toggle-layout"]').click();
    await h.page.locator('[data-layout="stacked"].layout-3').waitFor();
    for (const id of shown) await waitConnected(h.page, id);
    await expect
      .poll(() => inStores(h.page, 'return terminal.tiledSessions.map((s) => s.state)'))
      .toEqual(['connected', 'connected', 'connected']);
    await expect.poll(() => h.page.locator('.terminal-has-overlay').count()).toBe(0);
    await h.page.locator(`[data-pane="${shown[0]}"] .xterm-screen`).click();
    await typeLine(h.page, 'echo "kept $QV_KEPT"');
    await waitForPaneText(h.page, shown[0]!, 'kept yes-42');
  });

  it('stacks the others beside the main pane, on either side', async () => {
    for (let i = 0; i < 3; i++) await addTerminal(h.page);
    await h.page.locator('[data-layout="stacked"].layout-3').waitFor();
    expect(await arrangement(h.page)).toEqual(['LTB', 'RT', 'RB']);
    const side = h.page.locator('[data-action="toggle-side"]');
    expect(await tooltip(h.page, side)).toBe(' Main terminal on left');
    await side.click();
    await h.page.locator('[data-layout="stacked"].main-right').waitFor();
    expect(await arrangement(h.page)).toEqual(['RTB', 'LT', 'LB']);
    await shot(h.page, 'stacked-3-right');
    await side.click();
    expect(await h.page.locator('[data-action="close-pane"]').count()).toBe(3);
    const [first] = await inStores<string[]>(h.page, 'return terminal.tiledSessionIds');
    await h.page.locator(`[data-pane="${first}"] [data-action="close-pane"]`).click();
    await h.page.locator('[data-layout="stacked"].layout-2').waitFor();
    expect(await arrangement(h.page)).toEqual(['LTB', 'RTB']);
    expect(await h.page.locator('[data-action="toggle-split"]').count()).toBe(0);
  });

  it("steps through matches with a pane's find bar, and searches every pane from the toolbar", async () => {
    const one = await addTerminal(h.page);
    const two = await addTerminal(h.page);
    const three = await addTerminal(h.page);
    for (const id of [one, two]) {
      await h.page.locator(`[data-pane="${id}"] .xterm-screen`).click();
      await typeLine(h.page, "printf 'nee%s\\n' dle-1 dle-2 dle-3");
      await waitForPaneText(h.page, id, 'needle-3');
    }
    // Ctrl+F inside the terminal opens the pane's own bar.
    await h.page.locator(`[data-pane="${one}"] .xterm-screen`).click();
    await h.page.keyboard.press('Control+f');
    const bar = h.page.locator(`[data-pane="${one}"] [data-find-bar] input`);
    await bar.waitFor();
    await h.page.waitForFunction(() => document.activeElement?.closest('[data-find-bar]') !== null);
    expect(await h.page.locator('[data-search-bar="terminal"]').count()).toBe(0);
    await h.page.keyboard.type('needle');
    await waitForActiveMatch(h.page, one, 'needle-1');
    await h.page.keyboard.press('Enter');
    await waitForActiveMatch(h.page, one, 'needle-2');
    await h.page.keyboard.press('Shift+Enter');
    await waitForActiveMatch(h.page, one, 'needle-1');
    await shot(h.page, 'find-bar');
    await h.page.keyboard.press('Escape');
    await bar.waitFor({ state: 'detached' });
    await waitForActiveMatch(h.page, one, null);
    // The terminal has the keyboard again: nothing reached the shell of the keys above.
    await h.page.waitForFunction((id) => document.activeElement?.closest(`[data-pane="${id}"] .terminal-instance`) !== null, one);

    // The toolbar's search, opened with Ctrl+F outside a terminal.
    await h.page.locator('[data-view="terminal-main"] .terminal-main__toolbar').click({ position: { x: 200, y: 10 } });
    await h.page.keyboard.press('Control+f');
    await h.page.locator('[data-search-bar="terminal"] input').waitFor();
    await h.page.keyboard.type('needle');
    const highlighted = () => highlightsMatches(h.page, [one, two, three]);
    // The current match of each pane is its selection.
    await h.page.waitForFunction(
      (ids) =>
        ids.map((id) => document.querySelector(`[data-pane="${id}"] .xterm-selection div`) !== null).join() === 'true,true,false',
      [one, two, three],
    );
    await expect.poll(highlighted).toEqual([true, true, false]);
    await shot(h.page, 'module-search');
    // Emptying the input leaves the highlights until the bar is closed.
    await h.page.keyboard.press('Control+a');
    await h.page.keyboard.press('Backspace');
    await h.page.waitForFunction(
      () => (document.querySelector('[data-search-bar="terminal"] input') as HTMLInputElement).value === '',
    );
    // A pane whose shell writes (its prompt drawn again after the bar made it smaller) has its matches
    // found again by the widget, which drops their highlights for a moment.
    await expect.poll(highlighted).toEqual([true, true, false]);
    await h.page.keyboard.press('Escape');
    await h.page.locator('[data-search-bar="terminal"]').waitFor({ state: 'detached' });
    await expect.poll(highlighted).toEqual([false, false, false]);
  });

  it('opens a file link in the code module; a missing file only notifies', async () => {
    const id = await addTerminal(h.page);
    await typeLine(h.page, "printf 'see src/app/%s.ts:42:7 for details\\nand gone/%s.ts\\n' main missing");
    await waitForPaneText(h.page, id, 'and gone/missing.ts');
    await clickLink(h.page, id, 'src/app/main.ts:42:7');
    expect(
      await inStores(
        h.page,
        `
      for (let i = 0; i < 100 && code.activeFilePath !== 'src/app/main.ts'; i++) await new Promise((r) => setTimeout(r, 50));
      return [code.activeFilePath, code.openFiles.map((f) => f.content)];`,
      ),
    ).toEqual(['src/app/main.ts', ['export const main = 1;\n']]);

    await clickLink(h.page, id, 'gone/missing.ts');
    await h.page.locator('.q-notification', { hasText: 'File not found: gone/missing.ts' }).waitFor();
    expect(await inStores(h.page, 'return code.openFiles.map((f) => f.path)')).toEqual(['src/app/main.ts']);
  });

  it('types an entry dropped from the code tree as one quoted word, exactly', async () => {
    const id = await addTerminal(h.page);
    const { tmuxSessionId } = await inStores<{ tmuxSessionId: string }>(
      h.page,
      'return terminal.sessions.find((s) => s.id === arg)',
      id,
    );
    const pane = (await h.page.locator(`[data-pane="${id}"] .terminal-instance`).boundingBox())!;
    await h.page.mouse.move(pane.x - 100, pane.y + 50);
    await h.page.mouse.down();
    await inStores(h.page, `code.startDrag({ path: "my dir/$HOME's.txt", name: "$HOME's.txt", type: 'file' })`);
    await h.page.mouse.move(pane.x + 100, pane.y + 100, { steps: 5 });
    await h.page.locator(`[data-pane="${id}"] .terminal-drop-target`).waitFor();
    await h.page.mouse.up();
    expect(await inStores(h.page, 'return code.draggingItem')).toBeNull();
    expect(await h.page.locator('.terminal-drop-target').count()).toBe(0);
    await waitForPaneText(h.page, id, "'my dir/$HOME'\\''s.txt'");
    expect((await inputFrames(h.page, tmuxSessionId)).filter((text) => text.includes('my dir'))).toEqual([
      "'my dir/$HOME'\\''s.txt'",
    ]);
    // The terminal has the keyboard: the line runs as one argument.
    await h.page.keyboard.press('Home');
    await h.page.keyboard.type('printf "<%s>" ');
    await h.page.keyboard.press('Enter');
    await waitForPaneText(h.page, id, "<my dir/$HOME's.txt>");
  });

  it.each([
    ['120 px', 120, 'container too small'],
    ['180 px, which fits 8 rows', 180, 'too few rows'],
  ])('sends no resize from a pane of %s', async (_name, height, reason) => {
    const style = await h.page.addStyleTag({ content: `[data-pane] { height: ${height}px !important; align-self: start; }` });
    try {
      const id = await addTerminal(h.page);
      const { tmuxSessionId } = await inStores<{ tmuxSessionId: string }>(
        h.page,
        'return terminal.sessions.find((s) => s.id === arg)',
        id,
      );
      // Past the size check of the element's first observation and the delayed resize after connecting.
      await new Promise((resolve) => setTimeout(resolve, 900));
      const frames = (await sentFrames(h.page)).filter((f) => f.url.includes(`/${tmuxSessionId}?`));
      expect(frames.filter((f) => f.text.startsWith('1'))).toEqual([]);
      expect(h.consoleLines.some((line) => line.includes(`[TerminalInstance] Ignoring resize - ${reason}:`))).toBe(true);
    } finally {
      await style.evaluate((el) => (el as Element).remove());
    }
  });

  it('shows "Retry" once a lost connection cannot come back, and sends each key once after it', async () => {
    const id = await addTerminal(h.page);
    const { tmuxSessionId } = await inStores<{ tmuxSessionId: string }>(
      h.page,
      'return terminal.sessions.find((s) => s.id === arg)',
      id,
    );
    let live: { close: (o: { code: number; reason: string }) => Promise<void> } | null = null;
    await h.page.routeWebSocket(/:4445\/terminal\//, (ws) => {
      const server = ws.connectToServer();
      // A lost connection is lost on both sides: the service's end goes too, so its tmux client
      // detaches and the attach of the next socket can be told apart.
      live = { close: async (o) => (await server.close(o), await ws.close(o)) };
    });
    try {
      // A socket made after the route: reconnect through it.
      await inStores(h.page, 'terminal.updateSessionState(arg, "disconnected")', id);
      await h.page.locator(`[data-pane="${id}"] [data-overlay-kind="disconnected"] button`).click();
      await waitConnected(h.page, id);
      // The connection is lost while the token has gone: the reconnect cannot authenticate.
      await inStores(h.page, 'terminal.terminalToken = null; terminal.tokenExpiry = 0;');
      await live!.close({ code: 4001, reason: 'lost' });
      const overlay = h.page.locator(`[data-pane="${id}"] [data-overlay-kind="error"]`);
      await overlay.waitFor({ timeout: DEADLINE_MS });
      expect(await overlay.innerText()).toContain('Not authenticated - please sign in first');
      await shot(h.page, 'retry');
      await inStores(h.page, 'terminal.setToken(arg.token, arg.expiresIn)', token);
      const before = (await inputFrames(h.page, tmuxSessionId)).length;
      await reconnectAttached(h.page, id, () => overlay.getByRole('button', { name: 'Retry' }).click());
      // The Retry button went with the overlay, and the keyboard with it: the terminal takes it again.
      await h.page.locator(`[data-pane="${id}"] .xterm-screen`).click();
      await h.page.keyboard.type('xyz');
      await waitForPaneText(h.page, id, 'xyz');
      expect((await inputFrames(h.page, tmuxSessionId)).slice(before).filter((t) => /^[xyz]$/.test(t))).toEqual(['x', 'y', 'z']);
      await h.page.keyboard.press('Control+u');
    } finally {
      await h.page.unrouteAll();
    }
  });

  it('keeps wheel turns in the alternate screen from becoming arrow keys; a program that reads the mouse gets them', async () => {
    const id = await addTerminal(h.page);
    const { tmuxSessionId } = await inStores<{ tmuxSessionId: string }>(
      h.page,
      'return terminal.sessions.find((s) => s.id === arg)',
      id,
    );
    let live: { send: (message: string) => void } | null = null;
    await h.page.routeWebSocket(/:4445\/terminal\//, (ws) => {
      ws.connectToServer();
      live = ws;
    });
    try {
      await inStores(h.page, 'terminal.updateSessionState(arg, "disconnected")', id);
      await reconnectAttached(h.page, id, () =>
        h.page.locator(`[data-pane="${id}"] [data-overlay-kind="disconnected"] button`).click(),
      );
      // Output as the proxy sends it, a frame of kind "0", ending in a mark to wait for. A redraw
      // of tmux after the connect's resizes may wipe the mark: the output is then sent again.
      const output = (text: string) => live!.send(`0${text}`);
      const show = (modes: string, mark: string) =>
        expect
          .poll(async () => {
            output(`${modes}${mark}`);
            return paneText(h.page, id);
          })
          .toContain(mark);
      const screen = h.page.locator(`[data-pane="${id}"] .xterm-screen`);
      async function sentByWheel(): Promise<string[]> {
        const before = (await inputFrames(h.page, tmuxSessionId)).length;
        await screen.hover();
        await h.page.mouse.wheel(0, -200);
        await h.page.mouse.wheel(0, 200);
        // A key after the wheel: once it has gone out, whatever the wheel sent has too.
        await h.page.keyboard.type('#');
        await expect.poll(async () => (await inputFrames(h.page, tmuxSessionId)).slice(before)).toContain('#');
        return (await inputFrames(h.page, tmuxSessionId)).slice(before).filter((text) => text !== '#');
      }

      // Cursor keys, in either form; the terminal's answers to tmux's queries may come by as well.
      const cursorKeys = (frames: string[]) => frames.filter((text) => /\x1b[[O][AB]/.test(text));
      await show('\x1b[?1049h', 'ALT SCREEN');
      expect(cursorKeys(await sentByWheel())).toEqual([]);
      await show('\x1b[?1000h\x1b[?1006h', 'MOUSE ON');
      const reports = await sentByWheel();
      expect(reports.some((text) => text.startsWith('\x1b[<64;')) && reports.some((text) => text.startsWith('\x1b[<65;'))).toBe(
        true,
      );
      output('\x1b[?1006l\x1b[?1000l\x1b[?1049l');
      await h.page.keyboard.press('Control+u');
    } finally {
      await h.page.unrouteAll();
    }
  });

  it('shows the active session in the Info tab; its Connect attaches the same tmux session', async () => {
    const id = await addTerminal(h.page);
    const { tmuxSessionId } = await inStores<{ tmuxSessionId: string }>(
      h.page,
      'return terminal.sessions.find((s) => s.id === arg)',
      id,
    );
    await h.page.locator('.terminal-context__tabs').getByRole('tab', { name: 'Info' }).click();
    const info = h.page.locator('[data-tab="info"]');
    await info.locator('[data-field="status"]', { hasText: 'connected' }).waitFor();
    const field = (name: string) => info.locator(`[data-field="${name}"]`).innerText();
    expect(await field('name')).toBe('app 1');
    expect(await field('type')).toBe('Container');
    expect(await field('environment')).toBe(ENV);
    expect(await field('created')).toBe('Just now');
    expect(await field('session-id')).toBe(`${tmuxSessionId.slice(0, 6)}...${tmuxSessionId.slice(-4)}`);
    expect(await field('clients')).toBe('1 connected');
    await h.page.waitForTimeout(400);
    await shot(h.page, 'context-info');

    await info.getByRole('button', { name: 'Disconnect' }).click();
    await h.page.locator(`[data-pane="${id}"] [data-overlay-kind="disconnected"]`).waitFor();
    const sockets = (await sentFrames(h.page)).length;
    await info.getByRole('button', { name: 'Connect' }).click();
    await waitConnected(h.page, id);
    const after = (await sentFrames(h.page)).slice(sockets);
    expect(after[0]!.url).toContain(`/terminal/${ENV}/${tmuxSessionId}?`);
    // The pane shows the connection the tab made: typing reaches the same shell.
    await h.page.locator(`[data-pane="${id}"] .xterm-screen`).click();
    await typeLine(h.page, 'echo "again $((2*21))"');
    await waitForPaneText(h.page, id, 'again 42');

    // Quick settings act on every terminal at once.
    const slider = info.locator('[data-setting="quick-font-size"]');
    await slider.focus();
    await h.page.keyboard.press('ArrowRight');
    expect(await inStores(h.page, 'return terminal.settings.fontSize')).toBe(15);
    await h.page.keyboard.press('ArrowLeft');
    await h.page.locator('.terminal-context__tabs').getByRole('tab', { name: 'Sessions' }).click();
  });

  it('edits the settings on their page: labels, presets, typing and reset', async () => {
    const id = await addTerminal(h.page);
    await h.page.locator('.settings-button').click();
    await h.page.locator('.settings-modal__entry', { hasText: 'Terminal' }).click();
    const page = h.page.locator('[data-view="terminal-settings"]');
    await page.waitFor();
    const value = (name: string) => page.locator(`[data-value="${name}"]`).innerText();
    expect([
      await value('font-size'),
      await value('line-height'),
      await value('scrollback'),
      await value('border-width'),
    ]).toEqual(['14px', '1.2', '5,000 lines', '2px']);
    expect(await page.locator('[data-preview="theme"]').innerText()).toBe('$ echo "Hello, World!"\nHello, World!');
    await shot(h.page, 'settings');

    const stored = () =>
      h.page.evaluate(async () => {
        const answer = await fetch('http://localhost:4446/db/query', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-User-Id': 'default' },
          body: JSON.stringify({ sql: 'SELECT value FROM settings WHERE key = ?', params: ['terminal-settings'] }),
        });
        const { rows } = (await answer.json()) as { rows: { value: string }[] };
        return JSON.parse(JSON.parse(rows[0]!.value) as string) as Record<string, unknown>;
      });
    await page.locator('[data-preset="Blue"]').click();
    await h.page.waitForFunction(() =>
      document.querySelector<HTMLElement>('[data-overlay-border]')?.style.border.includes('rgb(59, 130, 246)'),
    );
    expect((await stored()).overlayBorderColor).toBe('#3b82f6');

    // Typing a colour stores every text on the way.
    await h.page.evaluate(() => {
      const w = window as unknown as { __colours: unknown[] };
      w.__colours = [];
    });
    await inStores(
      h.page,
      'terminal.$onAction(({ name, args }) => name === "updateSettings" && window.__colours.push(args[0].overlayBorderColor))',
    );
    await page.locator('[data-setting="border-color"] input').fill('');
    await page.locator('[data-setting="border-color"] input').pressSequentially('#0f0');
    expect(await h.page.evaluate(() => (window as unknown as { __colours: unknown[] }).__colours)).toEqual([
      '',
      '#',
      '#0',
      '#0f',
      '#0f0',
    ]);
    await h.page.waitForFunction(() =>
      document.querySelector<HTMLElement>('[data-overlay-border]')?.style.border.includes('rgb(0, 255, 0)'),
    );

    // A theme reaches the open terminals at once.
    await page.locator('[data-setting="theme"]').click();
    await h.page.locator('.q-menu .q-item', { hasText: 'Light' }).click();
    await h.page.waitForFunction(
      (sid) =>
        getComputedStyle(document.querySelector(`[data-pane="${sid}"] .xterm-scrollable-element`)!).backgroundColor ===
        'rgb(255, 255, 255)',
      id,
    );
    expect(await page.locator('[data-preview="theme"]').evaluate((el) => getComputedStyle(el).backgroundColor)).toBe(
      'rgb(255, 255, 255)',
    );

    await page.locator('[data-action="reset-settings"]').click();
    await h.page.waitForFunction(() => document.querySelector('[data-value="font-size"]')?.textContent === '14px');
    expect(await stored()).toMatchObject({ theme: 'dark', fontSize: 14, overlayBorderColor: '#f59e0b' });
    expect(await inStores(h.page, 'return [terminal.settings.theme, terminal.settings.overlayBorderColor]')).toEqual([
      'dark',
      '#f59e0b',
    ]);
    await h.page.getByRole('button', { name: 'Close settings' }).click();
    await h.page.locator('.settings-modal').waitFor({ state: 'detached' });
  });

  it('detects the tools of the home folder, switches them on in order and restarts the environment with them', async () => {
    await addTerminal(h.page);
    await h.page.locator('.terminal-context__tabs').getByRole('tab', { name: 'Tools' }).click();
    const tab = h.page.locator('[data-tab="tools"]');
    await tab
      .locator('[data-empty="tools"]')
      .getByText('Click "Detect Tools" to scan for available CLI tools on your system', { exact: true })
      .waitFor();
    await tab.locator('[data-action="detect-tools"]').click();
    await tab.locator('[data-tool="ssh"]').waitFor();
    const available = await tab
      .locator('[data-tool]')
      .evaluateAll((rows) =>
        rows.filter((row) => !row.textContent!.includes('Not found on system')).map((row) => row.getAttribute('data-tool')),
      );
    expect(available).toEqual(['claude', 'ssh']);
    expect(await tab.locator('[data-tool="gh"] .q-toggle').getAttribute('aria-disabled')).toBe('true');
    await tab.locator('[data-tool="ssh"] .q-toggle').click();
    await tab.locator('[data-tool="claude"] .q-toggle').click();
    await tab.locator('[data-restart-notice]', { hasText: 'Changes take effect when container restarts' }).waitFor();
    await tab.locator('[data-mount-details]').getByText('Mount Details').click();
    const mounts = await tab.locator('[data-mount]').allInnerTexts();
    expect(mounts.map((m) => m.replace(/\s+/g, ' ').replace('arrow_forward', '→').trim())).toEqual([
      '~/.ssh → /home/developer/.ssh read-only',
      '~/.claude → /home/developer/.claude',
    ]);
    await tab.locator('[data-mount]').last().scrollIntoViewIfNeeded();
    await shot(h.page, 'context-tools');

    // The environment has no container record yet: the service's answer is shown.
    await tab.locator('[data-action="restart-container"]').click();
    await h.page.locator('.q-notification', { hasText: `Container not found: ${ENV}` }).waitFor();
    const container = (method: string, path: string, body?: unknown) =>
      h.page.evaluate(
        async ([m, p, b]) =>
          (
            await fetch(`http://localhost:4446${p}`, {
              method: m,
              headers: { 'Content-Type': 'application/json' },
              body: b === undefined ? undefined : JSON.stringify(b),
            })
          ).json(),
        [method, path, body] as const,
      );
    await container('POST', '/containers', { projectId: ENV });
    await tab.locator('[data-action="restart-container"]').click();
    await h.page.waitForFunction(() => document.querySelector('[data-action="restart-container"] .q-spinner') === null);
    await expect
      .poll(() => h.consoleLines.some((l) => l.includes('[TerminalTools] Container restarted with new mounts')))
      .toBe(true);
    expect(await container('GET', `/containers/${ENV}`)).toMatchObject({
      status: 'running',
      mounts: [
        { hostPath: '~/.ssh', containerPath: '/home/developer/.ssh', readOnly: true },
        { hostPath: '~/.claude', containerPath: '/home/developer/.claude', readOnly: false },
      ],
    });
  });

  it('keeps the settings and the enabled tools across a reload; availability is detected again', async () => {
    await inStores(h.page, 'await terminal.updateSettings({ fontSize: 16, theme: "monokai" })');
    await h.open('/');
    await h.page.locator('[data-module="code"]').waitFor();
    await inStores(h.page, 'await global.init(); await global.setRepository(arg);', REPO);
    await h.page.locator('[data-overlay="terminal"]').click();
    await h.page.locator('[data-view="terminal-main"]').waitFor();
    expect(await inStores(h.page, 'return [terminal.settings.fontSize, terminal.settings.theme]')).toEqual([16, 'monokai']);
    await h.page.locator('.terminal-context__tabs').getByRole('tab', { name: 'Tools' }).click();
    const tab = h.page.locator('[data-tab="tools"]');
    await tab.locator('[data-tool="ssh"]').waitFor();
    expect(await inStores(h.page, 'return terminal.enabledTools')).toEqual(['ssh', 'claude']);
    expect(await tab.locator('[data-tool="ssh"] .q-toggle').getAttribute('aria-disabled')).toBe('true');
    expect(await tab.locator('[data-tool="ssh"] .q-toggle').getAttribute('aria-checked')).toBe('true');
    expect(await tab.getByText('Not found on system').count()).toBe(7);
    await inStores(h.page, 'await terminal.resetSettings()');
    await h.page.locator('.terminal-context__tabs').getByRole('tab', { name: 'Sessions' }).click();
  });
});
