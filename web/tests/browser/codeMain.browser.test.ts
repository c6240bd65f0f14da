// The code module's editing pane on the built page in Chromium, against the real service with an
// environment made through it: tabs, viewers, the settings bar, saving, terminal tabs and the split.
import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page, Request } from 'playwright-core';
import { SERVICE_PORT, shotsDir, startPageHarness, type PageHarness } from './harness';
import { createEnvironment, inPage, openWithEnvironment } from './paneFixture';

const ENV = 'env-pane';
const FILES = {
  'src/main.ts': 'export const main = 1;\n',
  'src/util.py': 'def util():\n    return 1\n',
  'README.MD': '# Read me\n',
  'data.JSON': '[{"a": 1}]\n',
  'x.png': 'not really a picture',
  'notes.rb': 'puts "hi"\n',
  'same1.txt': 'same\n',
  'same2.txt': 'same\n',
  'other.txt': 'other\n',
};

let h: PageHarness;
let page: Page;
const writes: Request[] = [];

beforeAll(async () => {
  h = await startPageHarness();
  page = h.page;
  await createEnvironment(ENV, FILES);
  page.on('request', (request) => {
    if (request.method() === 'POST' && request.url().includes(`/files/${ENV}/write`)) writes.push(request);
  });
  await openWithEnvironment(page, h.origin, ENV);
});
afterAll(async () => {
  await h?.close();
});

const shot = (name: string) => page.screenshot({ path: join(shotsDir, `pane-${name}.png`) });
const open = (path: string) => inPage(page, `await code.openFile(arg.env, arg.path)`, { env: ENV, path });
const closeAll = () =>
  inPage(
    page,
    `for (const f of [...code.openFiles]) code.closeFile(f.path); for (const t of [...code.terminalTabs]) code.closeTerminalTab(t.id);`,
  );
const tabs = () => page.locator('.code-tab-strip__tabs');
const tab = (path: string) => page.locator(`[data-tab-path="${path}"]`);
const shownKind = () => page.locator('.active-tab-view').getAttribute('data-content');
// Opens src/main.ts and types at its end, until its tab shows the modified dot.
async function typeIntoMain(text: string): Promise<void> {
  await open('src/main.ts');
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
  await tab('src/main.ts').locator('[data-test="modified-dot"]').waitFor();
}
// What of a host's height the terminal view inside it leaves free: the pane's header and borders.
const besideTerminal = (host: string) =>
  page.evaluate((h) => {
    const height = (selector: string) => document.querySelector(selector)!.getBoundingClientRect().height;
    return Math.round(height(h) - height(`${h} .terminal-instance`));
  }, host);
const styleOf = (selector: string, property: string) =>
  page
    .locator(selector)
    .first()
    .evaluate((e, p) => getComputedStyle(e).getPropertyValue(p), property);

async function readOnService(path: string): Promise<string> {
  const answer = await fetch(`http://127.0.0.1:${SERVICE_PORT}/files/${ENV}/read?path=${encodeURIComponent(path)}`);
  return ((await answer.json()) as { content: string }).content;
}

describe('the tab strip and the empty pane', () => {
  it('says what to do with no tab open', async () => {
    expect((await tabs().innerText()).trim()).toBe('No files open');
    expect(await page.locator('[data-test="code-tab-strip"]').evaluate((e) => e.getBoundingClientRect().height)).toBe(35);
    expect(
      (await page.locator('[data-test="empty-pane"]').innerText())
        .split('\n')
        .map((l) => l.trim())
        .filter(Boolean),
    ).toEqual(['code', 'No file open', 'Select a file from the explorer', 'Ctrl + S Save file', 'Ctrl + P Quick open']);
    await shot('empty');
  });

  it('shows each file in the view that fits it, marks the active tab, and a middle click closes a tab', async () => {
    for (const path of Object.keys(FILES).slice(0, 6)) await open(path);
    expect(await page.locator('[data-tab-kind="file"]').allInnerTexts()).toEqual(
      ['main.ts', 'util.py', 'README.MD', 'data.JSON', 'x.png', 'notes.rb'].map((name) => expect.stringContaining(name)),
    );
    const views: Record<string, string | null> = {};
    for (const path of Object.keys(FILES).slice(0, 6)) {
      await tab(path).click();
      views[path] = await shownKind();
    }
    expect(views).toEqual({
      'src/main.ts': 'code',
      'src/util.py': 'code',
      'README.MD': 'markdown',
      'data.JSON': 'json',
      'x.png': 'image',
      'notes.rb': 'code',
    });
    expect(await styleOf('[data-tab-path="notes.rb"]', 'border-top-color')).toBe('rgb(86, 156, 214)');
    expect(await styleOf('[data-tab-path="src/main.ts"] .q-icon', 'color')).toBe('rgb(49, 120, 198)');

    await tab('data.JSON').click();
    await page.locator('.json-table-viewer').waitFor();
    await tab('README.MD').click();
    await page.locator('.markdown-rich-editor h1', { hasText: 'Read me' }).waitFor();
    await page.getByTitle('Raw Markdown').click();
    expect(await page.locator('.cm-line').allTextContents()).toEqual(['# Read me', '']);
    await page.getByRole('button', { name: 'Switch to WYSIWYG' }).click();
    await page.locator('.markdown-rich-editor h1', { hasText: 'Read me' }).waitFor();

    await tab('src/main.ts').click();
    await page.locator('.cm-line').first().waitFor();
    await shot('tabs');
    await tab('x.png').click({ button: 'middle' });
    expect(await tab('x.png').count()).toBe(0);
    await closeAll();
  });
});

describe('editing and saving', () => {
  it('typed text and Ctrl+S send one write, the file lands on the service and the dot goes', async () => {
    await inPage(page, `code.setAutoSaveMode('afterDelay'); code.setAutoSaveDelay(1000);`);
    await typeIntoMain('// typed\n');
    writes.length = 0;
    await page.keyboard.press('Control+s');
    await tab('src/main.ts').locator('[data-test="modified-dot"]').waitFor({ state: 'detached' });
    // The key cancelled the pending auto-save: nothing more goes out after its delay.
    await page.waitForTimeout(1500);
    expect(writes.map((w) => w.postDataJSON())).toEqual([{ path: 'src/main.ts', content: 'export const main = 1;\n// typed\n' }]);
    expect(await readOnService('src/main.ts')).toBe('export const main = 1;\n// typed\n');
  });

  it('auto-saves the typed text a delay after the last key', async () => {
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    writes.length = 0;
    await page.keyboard.type('one();', { delay: 50 });
    // One write, with the whole text: none went out between the keys.
    await expect.poll(() => writes.map((w) => w.postDataJSON().content)).toEqual(['export const main = 1;\n// typed\none();']);
    await closeAll();
  });
});

describe('unsaved edits', () => {
  const question = () => page.locator('[data-test="unsaved-changes-dialog"]');
  const askedAbout = async () => {
    await question().waitFor();
    // Asked once it has moved into place.
    await page.waitForFunction(() => !document.querySelector('.q-dialog [class*="q-transition--"]'));
    return question().locator('[data-test="unsaved-files"] li').allInnerTexts();
  };

  it('a middle click on a modified tab asks first, and Escape keeps the tab', async () => {
    await inPage(page, `code.setAutoSaveMode('off')`);
    await typeIntoMain('kept();');
    writes.length = 0;
    await tab('src/main.ts').click({ button: 'middle' });
    expect(await askedAbout()).toEqual(['src/main.ts']);
    await page.keyboard.press('Escape');
    await question().waitFor({ state: 'detached' });
    expect([await tab('src/main.ts').count(), writes.length]).toEqual([1, 0]);
    await closeAll();
  });

  it('the question about many files fits the window, its list scrolls, and a failed save is shown with its text', async () => {
    const names = Array.from({ length: 14 }, (_, i) => `a/deeply/nested/folder/with/a/rather/long/name/file-${i}.txt`);
    await inPage(
      page,
      `for (const path of arg.names) {
         await code.createFile(arg.env, path, 'x\\n');
         await code.openFile(arg.env, path, false);
         code.updateFileContent(path, 'y\\n');
       }`,
      { env: ENV, names },
    );
    // The first file has become a folder: the service cannot write it.
    const first = join(h.service.home, 'Quorvel', ENV, names[0]!);
    rmSync(first);
    mkdirSync(first);
    writes.length = 0;
    void inPage(page, `window.__settled = code.settleUnsavedChanges()`);
    expect(await askedAbout()).toEqual(names);

    const viewport = page.viewportSize()!;
    const card = (await question().boundingBox())!;
    expect(card.y >= 0 && card.y + card.height <= viewport.height && card.x >= 0 && card.x + card.width <= viewport.width).toBe(
      true,
    );
    const list = question().locator('[data-test="unsaved-files"]');
    expect(await list.evaluate((e) => e.scrollHeight > e.clientHeight)).toBe(true);
    for (const label of ["Don't Save", 'Cancel', 'Save']) {
      const button = (await question().getByRole('button', { name: label, exact: true }).boundingBox())!;
      expect(button.y + button.height <= card.y + card.height, label).toBe(true);
    }
    await shot('unsaved-question');

    await question().getByRole('button', { name: 'Save', exact: true }).click();
    await question().waitFor({ state: 'detached' });
    expect(await inPage(page, `return window.__settled`)).toBe(false);
    const notice = page.locator('.q-notification__message', { hasText: 'Failed to save "file-0.txt": ' });
    await notice.waitFor();
    // The first failure stops the rest: every file keeps its text, modified.
    expect(writes.map((w) => w.postDataJSON().path)).toEqual([names[0]]);
    expect(await inPage(page, `return code.openFiles.filter((f) => f.isModified && f.content === 'y\\n').length`)).toBe(
      names.length,
    );
    await closeAll();
  });
});

describe('switching files', () => {
  const contents = () =>
    inPage<Record<string, [string, boolean]>>(
      page,
      `return Object.fromEntries(code.openFiles.map((f) => [f.path, [f.content, f.isModified]]))`,
    );
  const typeAtEnd = async (keys: string) => {
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(keys);
  };
  const undo = async (times: number) => {
    for (let i = 0; i < times; i++) await page.keyboard.press('Control+z');
  };

  it("keeps each file's text in its own file, and undo after a switch never brings back another file's edits", async () => {
    await inPage(page, `code.setAutoSaveMode('off')`);
    for (const path of ['same1.txt', 'other.txt', 'same2.txt']) await open(path);
    await tab('same1.txt').click();
    await typeAtEnd('A');
    await tab('other.txt').click();
    await typeAtEnd('B');
    await undo(4);
    await typeAtEnd('C');
    expect(await contents()).toEqual({
      'same1.txt': ['same\nA', true],
      'other.txt': ['other\nC', true],
      'same2.txt': ['same\n', false],
    });

    // same1 is typed back to the text same2 holds: switching shows that text again, with a fresh history.
    await tab('same1.txt').click();
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Backspace');
    await tab('same2.txt').click();
    await page.locator('.cm-content').click();
    await undo(4);
    expect(await contents()).toEqual({
      'same1.txt': ['same\n', false],
      'other.txt': ['other\nC', true],
      'same2.txt': ['same\n', false],
    });
    await closeAll();
  });
});

describe('the settings bar', () => {
  it('shows the language and position, and switches wrapping, the minimap and the font size within 10 to 24', async () => {
    await open('src/util.py');
    const bar = page.locator('[data-test="editor-settings-bar"]');
    expect(await bar.innerText()).toMatch(/^PYTHON\s+Ln 1, Col 1/);

    await page.getByRole('button', { name: 'Enable Word Wrap' }).click();
    await page.getByRole('button', { name: 'Show Minimap' }).click();
    expect(await page.locator('.cm-content').getAttribute('class')).toContain('cm-lineWrapping');
    await page.locator('.cm-minimap-gutter').waitFor();
    expect(await styleOf('[aria-label="Disable Word Wrap"]', 'color')).toBe('rgb(86, 156, 214)');
    await shot('settings-bar');
    await page.getByRole('button', { name: 'Disable Word Wrap' }).click();
    await page.getByRole('button', { name: 'Hide Minimap' }).click();
    expect(await page.locator('.cm-minimap-gutter').count()).toBe(0);

    const smaller = page.getByRole('button', { name: 'Decrease Font Size' });
    const larger = page.getByRole('button', { name: 'Increase Font Size' });
    for (let i = 0; i < 4; i++) await smaller.click();
    expect([
      await bar.locator('[data-test="font-size"]').innerText(),
      await smaller.isDisabled(),
      await styleOf('.cm-line', 'font-size'),
    ]).toEqual(['10px', true, '10px']);
    for (let i = 0; i < 14; i++) await larger.click();
    expect([
      await bar.locator('[data-test="font-size"]').innerText(),
      await larger.isDisabled(),
      await smaller.isDisabled(),
    ]).toEqual(['24px', true, false]);
    await closeAll();
  });
});

describe('the Editor settings page', () => {
  const modal = () => page.locator('.settings-modal');
  async function showEditorPage() {
    await page.evaluate(() => window.dispatchEvent(new Event('native-open-settings')));
    await modal().locator('[data-panel="code-settings"]').click();
    const settings = modal().locator('.code-settings');
    await settings.locator('[data-setting="font-size"]').waitFor();
    return settings;
  }
  async function closeSettings() {
    await modal().getByRole('button', { name: 'Close settings' }).click();
    await modal().waitFor({ state: 'detached' });
  }
  const editorLooks = () =>
    page.evaluate(() => ({
      fontSize: getComputedStyle(document.querySelector('.cm-line')!).fontSize,
      wrapped: document.querySelector('.cm-content')!.classList.contains('cm-lineWrapping'),
      minimap: !!document.querySelector('.cm-minimap-gutter'),
      lineNumbers: !!document.querySelector('.cm-lineNumbers'),
      tabSize: getComputedStyle(document.querySelector('.cm-content')!).tabSize,
    }));

  it('gives the editor its font size, tab size, wrapping, line numbers and minimap; the bar changes them for the session', async () => {
    await open('src/main.ts');
    const settings = await showEditorPage();
    // One font size for the page: the General page shows what the Editor page sets.
    const slider = settings.locator('[data-setting="font-size"]');
    await slider.focus();
    for (let i = 0; i < 2; i++) await page.keyboard.press('ArrowRight');
    await expect.poll(() => slider.innerText()).toContain('16px');
    await settings.locator('[data-setting="tab-size"]').getByRole('button', { name: '4' }).click();
    await settings.getByText('Wrap long lines').click();
    await settings.getByText('Show line numbers').click();
    await settings.getByText('Show minimap').click();
    await modal().locator('[data-panel="general"]').click();
    await expect.poll(() => modal().locator('[data-test="font-size"]').innerText()).toContain('16px');
    await closeSettings();
    // The open editor followed at once.
    expect(await editorLooks()).toEqual({ fontSize: '16px', wrapped: true, minimap: true, lineNumbers: false, tabSize: '4' });
    expect(await page.locator('[data-test="font-size"]').innerText()).toBe('16px');
    await shot('editor-settings');

    // The bar's buttons change them for this pane only; a new pane starts from the settings again.
    await page.getByRole('button', { name: 'Disable Word Wrap' }).click();
    await page.getByRole('button', { name: 'Increase Font Size' }).click();
    expect(await editorLooks()).toMatchObject({ fontSize: '17px', wrapped: false });
    await openWithEnvironment(page, h.origin, ENV);
    await open('src/main.ts');
    await expect.poll(editorLooks).toEqual({ fontSize: '16px', wrapped: true, minimap: true, lineNumbers: false, tabSize: '4' });

    // Back to what the other tests expect.
    const again = await showEditorPage();
    const back = again.locator('[data-setting="font-size"]');
    await back.focus();
    for (let i = 0; i < 2; i++) await page.keyboard.press('ArrowLeft');
    await again.locator('[data-setting="tab-size"]').getByRole('button', { name: '2' }).click();
    await again.getByText('Wrap long lines').click();
    await again.getByText('Show line numbers').click();
    await again.getByText('Show minimap').click();
    await closeSettings();
    await expect.poll(editorLooks).toEqual({ fontSize: '14px', wrapped: false, minimap: false, lineNumbers: true, tabSize: '2' });
    await closeAll();
  });
});

describe('terminal tabs', () => {
  it('adds a terminal tab, offers the sessions without a tab newest first, and pops a tab out into its window', async () => {
    await inPage(
      page,
      `
      terminals.createSession({ environmentId: arg, name: 'Older' }).lastUsed = 1;
      terminals.createSession({ environmentId: arg, name: 'Claude Review' }).lastUsed = 2;`,
      ENV,
    );
    await page.getByRole('button', { name: 'Add Terminal Tab' }).click();
    const menu = page.locator('.q-menu');
    expect(
      (await menu.innerText())
        .split('\n')
        .map((l) => l.trim())
        .filter(Boolean),
    ).toEqual([
      'New Session',
      'terminal',
      'Terminal',
      'smart_toy',
      'Claude',
      'Open Existing',
      'smart_toy',
      'Claude Review',
      'terminal',
      'Older',
    ]);
    await menu.getByText('Terminal', { exact: true }).click();
    const terminalTab = page.locator('[data-tab-kind="terminal"]');
    await terminalTab.waitFor();
    expect(await terminalTab.innerText()).toContain(`${ENV} 1`);
    expect(await shownKind()).toBe('terminal');
    await page.locator('[data-content="terminal"] .terminal-pane .xterm').waitFor();
    expect(await besideTerminal('[data-content="terminal"]')).toBeLessThan(40);
    expect(await page.locator('[data-content="terminal"] .terminal-pane [aria-label="Close Terminal"]').count()).toBe(0);
    expect(await styleOf('[data-tab-kind="terminal"]', 'border-top-color')).toBe('rgb(78, 201, 176)');

    await page.evaluate(() => {
      const opened: unknown[] = [];
      Object.assign(window, { opened, open: (...args: unknown[]) => (opened.push(args), null) });
    });
    const id = await terminalTab.getAttribute('data-tab-id');
    const tmux = await inPage<string>(page, `return terminals.sessions.find((s) => s.id === arg).tmuxSessionId`, id);
    await terminalTab.getByRole('button', { name: 'Pop out to new window' }).click();
    expect(await page.evaluate(() => (window as any).opened)).toEqual([
      [
        `/terminal-popup?sessionId=${id}&name=${ENV}+1&environmentId=${ENV}&tmuxSessionId=${tmux}`,
        `terminal-${id}`,
        'width=800,height=600,left=240,top=100,resizable=yes,scrollbars=no',
      ],
    ]);
    expect(await terminalTab.count()).toBe(0);
    expect(await shownKind()).toBe('empty');

    await page.getByRole('button', { name: 'Add Terminal Tab' }).click();
    await page.locator('.q-menu').getByText('Claude', { exact: true }).click();
    await page.getByRole('button', { name: 'Add Terminal Tab' }).click();
    await page.locator('.q-menu').getByText('Older', { exact: true }).click();
    expect(
      await inPage(
        page,
        `return code.terminalTabs.map((t) => [t.name, t.command ?? null, terminals.sessions.find((s) => s.id === t.sessionId).initialCommand ?? null])`,
      ),
    ).toEqual([
      ['Claude', 'claude', 'claude'],
      ['Older', null, null],
    ]);
    await closeAll();
  });
});

describe('the split terminal', () => {
  async function dragDivider(toX: number): Promise<{ during: string[]; share: number }> {
    const box = (await page.locator('[data-test="split-divider"]').boundingBox())!;
    await page.mouse.move(box.x + 3, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(toX, box.y + box.height / 2, { steps: 5 });
    const during = await page.evaluate(() => [document.body.style.cursor, document.body.style.userSelect]);
    await page.mouse.up();
    const share = await page.evaluate(() => {
      const body = document.querySelector('.code-main__body')!.getBoundingClientRect();
      const editor = document.querySelector('[data-pane="editor"]')!.getBoundingClientRect();
      return Math.round((editor.width / body.width) * 100);
    });
    return { during, share };
  }

  it('takes a terminal beside the editor; the divider stops at 20 % and 80 %; focus marks the pane', async () => {
    await open('src/main.ts');
    await inPage(page, `await code.attachSplitTerminal('sess-split', arg, 'Split')`, ENV);
    await page.locator('[data-pane="split-terminal"] .terminal-pane .xterm').waitFor();
    expect(await besideTerminal('[data-pane="split-terminal"]')).toBeLessThan(40);
    expect(await page.getByRole('button', { name: 'Add Terminal Tab' }).count()).toBe(0);

    expect(await dragDivider(0)).toEqual({ during: ['col-resize', 'none'], share: 20 });
    expect(await dragDivider(5000)).toEqual({ during: ['col-resize', 'none'], share: 80 });
    expect(await page.evaluate(() => [document.body.style.cursor, document.body.style.userSelect])).toEqual(['', '']);

    await page.locator('.cm-content').click();
    expect(await page.locator('[data-pane="editor"]').getAttribute('class')).toContain('code-main__pane--focused');
    await shot('split');

    await page.getByRole('button', { name: 'Close Split' }).click();
    expect(await page.locator('[data-pane="split-terminal"]').count()).toBe(0);
    await page.getByRole('button', { name: 'Add Terminal Tab' }).waitFor();
  });
});
