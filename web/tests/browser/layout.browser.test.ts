import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness } from './harness';

const SETTINGS_ORDER = [
  'General',
  'Accounts',
  'Quorvel',
  'Repositories',
  'Subrepos',
  'Features',
  'Plugins',
  'Editor',
  'Terminal',
  'About',
];

const shot = (page: Page, name: string) => page.screenshot({ path: join(shotsDir, `layout-${name}.png`) });

/** Waits until the mount sequence has finished and the modules are on screen. */
async function openLayout(h: PageHarness): Promise<void> {
  await h.open('/');
  await h.page.locator('[data-module="code"]').waitFor();
  await h.page.locator('[data-view="code-main"]').waitFor();
}

const drawerWidth = (page: Page, side: 'left' | 'right') =>
  page
    .locator(`[data-test="${side}-panel"]`)
    .evaluate((el) => Math.round((el.closest('.q-drawer') ?? el).getBoundingClientRect().width));

async function drag(page: Page, handle: string, dx: number): Promise<void> {
  const box = await page.locator(`[data-test="${handle}"]`).boundingBox();
  if (!box) throw new Error(`${handle} is not on screen`);
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y, { steps: 4 });
  await page.mouse.move(x + dx, y, { steps: 4 });
  await page.mouse.up();
}

const settingsEntries = (page: Page) => page.locator('.settings-modal__entry .q-item__section--main').allInnerTexts();
const selectedEntry = (page: Page) => page.locator('.settings-modal__entry--active .q-item__section--main').innerText();

describe('root layout in a browser', () => {
  let h: PageHarness;

  beforeAll(async () => {
    h = await startPageHarness();
    await openLayout(h);
  });
  afterAll(async () => {
    await h?.close();
  });

  it('shows the tabs by order with <Code> disabled without a repository, and the Terminal toggle', async () => {
    await shot(h.page, 'start');
    const tabs = await h.page.locator('.module-tab-bar__tab').allInnerTexts();
    expect(tabs.map((t) => t.replace(/\s+/g, ' ').trim())).toEqual(['<Code>', 'public Browser']);
    const code = h.page.locator('[data-module="code"]');
    expect(await code.getAttribute('class')).toContain('disabled');
    expect((await h.page.locator('[data-overlay]').innerText()).replace(/\s+/g, ' ').trim()).toBe('terminal Terminal');

    await h.page.locator('[data-module="browser"]').click();
    await h.page.locator('[data-view="browser-panel"]').waitFor();
    await code.click({ force: true });
    await h.page.waitForTimeout(200);
    expect(await h.page.locator('[data-view="browser-panel"]').count()).toBe(1);
    expect(await h.page.locator('[data-module="browser"]').getAttribute('aria-selected')).toBe('true');
  });

  it("makes a control's tooltip when the pointer or the keyboard first reaches it; it then shows and hides each time", async () => {
    // The kit's tooltips in the page: none before anything was pointed at.
    const tooltipsMade = () =>
      h.page.evaluate(() => {
        let count = 0;
        const walk = (vnode: any): void => {
          if (!vnode) return;
          if (vnode.component) {
            if (vnode.component.type.name === 'QTooltip') count++;
            walk(vnode.component.subTree);
          } else if (Array.isArray(vnode.children)) {
            for (const child of vnode.children) if (child && typeof child === 'object') walk(child);
          }
        };
        walk((document.querySelector('#q-app') as any)._vnode);
        return count;
      });
    const shownTip = async () => {
      const tip = h.page.locator('.q-tooltip');
      await tip.waitFor();
      return (await tip.innerText()).trim();
    };
    const away = async () => {
      await h.page.mouse.move(5, 795);
      await h.page.locator('.q-tooltip').waitFor({ state: 'detached' });
    };
    await h.page.mouse.move(5, 795);
    expect(await tooltipsMade()).toBe(0);

    const left = h.page.locator('[data-test="toggle-left-panel"]');
    for (let pass = 0; pass < 2; pass++) {
      await left.hover();
      expect(await shownTip()).toBe('Collapse left panel');
      await away();
    }
    expect(await tooltipsMade()).toBe(1);

    await h.page.keyboard.press('Shift');
    await h.page.locator('[data-test="toggle-right-panel"]').focus();
    expect(await shownTip()).toBe('Collapse right panel');
    await h.page.locator('[data-test="toggle-right-panel"]').blur();
    await h.page.locator('.q-tooltip').waitFor({ state: 'detached' });
    expect(await tooltipsMade()).toBe(2);
  });

  it('folds the top bar into a slim bar and keeps the module tab bar', async () => {
    await h.page.getByRole('button', { name: 'Collapse context bar' }).click();
    const expand = h.page.getByRole('button', { name: 'Expand context bar' });
    await expand.waitFor();
    expect(await h.page.locator('.module-tab-bar').count()).toBe(1);
    await shot(h.page, 'collapsed');
    await expand.click();
    await h.page.getByRole('button', { name: 'Collapse context bar' }).waitFor();
  });

  it('opens the terminal overlay over the page and context but not the navigation; a click there closes it', async () => {
    const toggle = h.page.locator('[data-overlay="terminal"]');
    await toggle.click();
    await h.page.locator('[data-view="terminal-main"]').waitFor();
    await shot(h.page, 'overlay');
    expect(await toggle.getAttribute('class')).toContain('module-tab-bar__overlay--open');
    expect(await h.page.locator('[data-view="terminal-context"]').count()).toBe(1);
    expect(await h.page.locator('[data-view="browser-navigation"]').count()).toBe(1);
    // The tab selection stays with the active module.
    expect(await h.page.locator('[data-module="browser"]').getAttribute('aria-selected')).toBe('true');

    await h.page.locator('[data-view="browser-navigation"]').click();
    await h.page.locator('[data-view="browser-panel"]').waitFor();
    expect(await toggle.getAttribute('class')).not.toContain('module-tab-bar__overlay--open');
  });

  it.each([
    { handle: 'left-resize', side: 'left' as const, dx: 1000, width: 500 },
    { handle: 'left-resize', side: 'left' as const, dx: -1000, width: 200 },
    { handle: 'right-resize', side: 'right' as const, dx: -1000, width: 600 },
    { handle: 'right-resize', side: 'right' as const, dx: 1000, width: 320 },
  ])('holds the $side panel at $width px when dragged by $dx px', async ({ handle, side, dx, width }) => {
    await drag(h.page, handle, dx);
    await expect.poll(() => drawerWidth(h.page, side)).toBe(width);
  });

  it('keeps the panel state of each module through a reload', async () => {
    // The page area starts where the left panel ends; 0 while the panel is closed.
    const pageLeft = () => h.page.locator('.q-page-container').evaluate((el) => parseInt(getComputedStyle(el).paddingLeft, 10));
    await h.page.locator('[data-module="browser"]').click();
    await expect.poll(pageLeft).toBeGreaterThan(0);
    await h.page.locator('[data-test="toggle-left-panel"]').click();
    await expect.poll(pageLeft).toBe(0);

    await openLayout(h);
    // Code is active again after a reload, with its left panel open; the browser's stays closed.
    await expect.poll(pageLeft).toBeGreaterThan(0);
    await h.page.locator('[data-module="browser"]').click();
    await expect.poll(pageLeft).toBe(0);
    await h.page.locator('[data-test="toggle-left-panel"]').click();
    await expect.poll(pageLeft).toBeGreaterThan(0);
  });

  it('lists the settings panels in order, opens on General, and restores the last panel after a reload', async () => {
    await h.page.locator('.settings-button').click();
    await h.page.locator('.settings-modal').waitFor();
    // The card sits on the page's dark background (#1A1A1E) with white text.
    const cardColours = await h.page
      .locator('.settings-modal')
      .evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el).color]);
    expect(cardColours).toEqual(['rgb(26, 26, 30)', 'rgb(255, 255, 255)']);
    expect(await settingsEntries(h.page)).toEqual(SETTINGS_ORDER);
    expect(await selectedEntry(h.page)).toBe('General');

    await h.page.locator('[data-panel="about"]').click();
    await expect.poll(() => selectedEntry(h.page)).toBe('About');
    // The dialog ignores Escape; only its close button closes it.
    await h.page.keyboard.press('Escape');
    expect(await h.page.locator('.settings-modal').count()).toBe(1);
    await h.page.getByRole('button', { name: 'Close settings' }).click();
    await h.page.locator('.settings-modal').waitFor({ state: 'detached' });

    await openLayout(h);
    await h.page.locator('.settings-button').click();
    await h.page.locator('.settings-modal').waitFor();
    await expect.poll(() => selectedEntry(h.page)).toBe('About');
    await h.page.getByRole('button', { name: 'Close settings' }).click();
  });

  it('resets features only when the reset is confirmed, and keeps choices across a reload', async () => {
    const fold = () => h.page.locator('[data-feature="code-fold"] .q-toggle');
    const foldOn = async () => (await fold().getAttribute('aria-checked')) === 'true';
    const openFeatures = async () => {
      await h.page.locator('.settings-button').click();
      await h.page.locator('[data-panel="features"]').click();
      await fold().waitFor();
    };

    await openFeatures();
    await shot(h.page, 'features');
    expect(await foldOn()).toBe(true);
    await fold().click();
    await expect.poll(foldOn).toBe(false);

    await openLayout(h);
    await openFeatures();
    expect(await foldOn()).toBe(false);

    await h.page.getByRole('button', { name: 'Reset all to defaults' }).click();
    await h.page.getByText('Reset Features?').waitFor();
    await h.page.getByRole('button', { name: 'Cancel' }).click();
    await h.page.getByText('Reset Features?').waitFor({ state: 'detached' });
    expect(await foldOn()).toBe(false);

    await h.page.getByRole('button', { name: 'Reset all to defaults' }).click();
    await h.page.getByRole('button', { name: 'Reset', exact: true }).click();
    await expect.poll(foldOn).toBe(true);
    await h.page.getByRole('button', { name: 'Close settings' }).click();
  });
});

// The shell's global object as the framework injects it, with the command bridge answered in the page.
function shellStandIn(): string {
  const core = readFileSync(fileURLToPath(new URL('../../../framework/js/core.js', import.meta.url)), 'utf8');
  return `(() => {
    const __ZELVO_KEY__ = 'test-key';
    const __ZELVO_WINDOW__ = 'main';
    const pageFetch = window.fetch.bind(window);
    window.fetch = (input, init) =>
      String(input instanceof Request ? input.url : input).startsWith('ipc://')
        ? Promise.resolve(new Response('null', { status: 200 }))
        : pageFetch(input, init);
    ${core}
  })();`;
}

describe('root layout inside the shell', () => {
  let h: PageHarness;

  beforeAll(async () => {
    h = await startPageHarness({ initScript: shellStandIn() });
    await openLayout(h);
  });
  afterAll(async () => {
    await h?.close();
  });

  it('shows no settings button and opens the dialog on the event native-open-settings', async () => {
    expect(await h.page.locator('.settings-button').count()).toBe(0);
    // Exactly the script the shell evaluates from its menu and its open_settings command.
    await h.page.evaluate("window.dispatchEvent(new CustomEvent('native-open-settings'));");
    await h.page.locator('.settings-modal').waitFor();
    await shot(h.page, 'settings-from-shell');
    expect(await selectedEntry(h.page)).toBe('General');
  });
});
