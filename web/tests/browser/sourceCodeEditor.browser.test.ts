// The code editor on a page of its own in Chromium: real key presses, its events, its grammars,
// colours and switches.
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { chromium, type Browser, type Page } from 'playwright-core';
import { CHROMIUM_ARGS, shotsDir } from './harness';
import { serveEditorHarness } from './editorHarness';

type Event = [string, ...unknown[]];

let served: Awaited<ReturnType<typeof serveEditorHarness>>;
let browser: Browser;
let page: Page;
const dialogs: string[] = [];

beforeAll(async () => {
  served = await serveEditorHarness();
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
  page = await browser.newPage({ viewport: { width: 1000, height: 600 } });
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.type());
    void dialog.dismiss();
  });
});
afterAll(async () => {
  await browser?.close();
  await served?.close();
});

// A fresh editor for every test.
beforeEach(async () => {
  await page.goto(served.origin + '/');
  await page.locator('.cm-content').waitFor();
  dialogs.length = 0;
});

const setProps = (props: Record<string, unknown>) =>
  page.evaluate((p) => Object.assign((window as any).editorHarness.props, p), props).then(() => page.waitForTimeout(50));
const events = () => page.evaluate(() => (window as any).editorHarness.events.slice() as Event[]);
const clearEvents = () => page.evaluate(() => ((window as any).editorHarness.events.length = 0));
const text = () => page.evaluate(() => (window as any).editorHarness.editor().getContent() as string);
const changes = async () => (await events()).filter(([name]) => name === 'change').map(([, t]) => t);

async function typeInto(content: string, language = 'plaintext'): Promise<void> {
  await setProps({ content, language });
  await page.locator('.cm-content').click();
  await clearEvents();
}

const isShown = (selector: string) => page.locator(selector).isVisible();
const panels = () =>
  page.evaluate(() => ({
    search: !!document.querySelector('.cm-panels-top .cm-panel.cm-search'),
    gotoLine: !!document.querySelector('.cm-panel.cm-goto-line'),
  }));

describe('keys', () => {
  it('Ctrl+S raises save once, is handled, and opens no browser dialog', async () => {
    await typeInto('hello');
    await page.evaluate(() =>
      window.addEventListener('keydown', (e) => ((window as any).savePrevented = e.key === 's' && e.defaultPrevented)),
    );
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(200);
    expect(await events()).toEqual([['save']]);
    expect(await page.evaluate(() => (window as any).savePrevented)).toBe(true);
    expect(dialogs).toEqual([]);
  });

  it('Ctrl+G opens the search panel at the top without a search; with a search that matches nothing, the go-to-line prompt', async () => {
    await typeInto('alpha\nbeta\ngamma');
    await page.keyboard.press('Control+g');
    expect(await panels()).toEqual({ search: true, gotoLine: false });

    await page.keyboard.type('nowhere');
    await page.keyboard.press('Enter');
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+g');
    expect(await panels()).toEqual({ search: true, gotoLine: true });
  });

  it('Ctrl+G with a search that matches moves to the next match and opens no prompt', async () => {
    await typeInto('alpha\nbeta\nalpha');
    await page.keyboard.press('Control+f');
    await page.keyboard.type('alpha');
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('Control+g');
    await page.keyboard.press('Control+g');
    const selected = await page.evaluate(() => getSelection()?.toString());
    expect([selected, (await panels()).gotoLine]).toEqual(['alpha', false]);
  });

  it('Ctrl+Alt+G opens the go-to-line prompt, which moves to the line', async () => {
    await typeInto('one\ntwo\nthree');
    await page.keyboard.press('Control+Alt+g');
    expect(await panels()).toEqual({ search: false, gotoLine: true });
    await page.locator('.cm-goto-line input').fill('3');
    await page.keyboard.press('Enter');
    await page.keyboard.type('>');
    expect(await text()).toBe('one\ntwo\n>three');
  });

  it('"(" gives "()" and Backspace removes both; Tab indents and the focus stays', async () => {
    await typeInto('');
    await page.keyboard.type('(');
    expect(await text()).toBe('()');
    await page.keyboard.press('Backspace');
    expect(await text()).toBe('');
    await page.keyboard.type('x');
    await page.keyboard.press('Home');
    await page.keyboard.press('Tab');
    expect(await text()).toMatch(/^[ \t]+x$/);
    expect(await page.evaluate(() => !!document.activeElement?.closest('.cm-editor'))).toBe(true);
    expect(await changes()).toEqual(['()', '', 'x', await text()]);
  });
});

describe('the document', () => {
  it('a new content replaces the text and the undo history, and raises change; the same content raises nothing', async () => {
    await typeInto('file A');
    await page.keyboard.press('End');
    await page.keyboard.type(' edited');
    await setProps({ content: 'file B' });
    expect(await changes()).toEqual([
      'file A ',
      'file A e',
      'file A ed',
      'file A edi',
      'file A edit',
      'file A edite',
      'file A edited',
      'file B',
    ]);

    await page.locator('.cm-content').click();
    for (let i = 0; i < 5; i++) await page.keyboard.press('Control+z');
    expect(await text()).toBe('file B');

    await clearEvents();
    await setProps({ content: 'file B' });
    expect(await events()).toEqual([]);
  });

  it('a text with carriage returns is shown and raised with the line breaks the editor keeps', async () => {
    await typeInto('one\r\ntwo');
    expect(await text()).toBe('one\ntwo');
    await setProps({ content: 'three\r\nfour\rfive' });
    expect(await changes()).toEqual(['three\nfour\nfive']);
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('!');
    expect((await changes()).at(-1)).toBe('three\nfour\nfive!');
  });

  it('a new language recreates the editor with the current text and no change', async () => {
    await typeInto('const a = 1', 'plaintext');
    await setProps({ language: 'typescript' });
    await page.locator('.cm-content .cm-line span').first().waitFor();
    expect([await text(), await events()]).toEqual(['const a = 1', []]);
  });

  it('word wrap and the minimap switch in the running editor and leave the text alone', async () => {
    await typeInto('x'.repeat(400));
    await setProps({ wordWrap: true, showMinimap: true });
    expect(await page.locator('.cm-content').getAttribute('class')).toContain('cm-lineWrapping');
    expect(await isShown('.cm-minimap-gutter')).toBe(true);
    await setProps({ wordWrap: false, showMinimap: false });
    expect(await page.locator('.cm-content').getAttribute('class')).not.toContain('cm-lineWrapping');
    expect(await page.locator('.cm-minimap-gutter').count()).toBe(0);
    expect([await text(), await events()]).toEqual(['x'.repeat(400), []]);
  });
});

describe('line numbers and tab size', () => {
  it('switch in the running editor: the gutter goes and comes, a tab is drawn and indented as wide as set', async () => {
    await typeInto('a\n\tb');
    const gutterShown = () => page.locator('.cm-lineNumbers').count();
    const tabWidth = () => page.locator('.cm-content').evaluate((c) => getComputedStyle(c).tabSize);
    expect([await gutterShown(), await tabWidth()]).toEqual([1, '2']);
    await setProps({ lineNumbers: false, tabSize: 4 });
    expect([await gutterShown(), await tabWidth()]).toEqual([0, '4']);
    // The fold gutter stays.
    expect(await page.locator('.cm-foldGutter').count()).toBe(1);
    // Tab indents the line by the tab size.
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('Tab');
    expect(await text()).toBe('    a\n\tb');
    await setProps({ lineNumbers: true });
    expect(await gutterShown()).toBe(1);
  });
});

const colourOf = (selector: string, property = 'color') =>
  page.evaluate(
    ([s, p]) => {
      const element = document.querySelector(s!);
      return element ? getComputedStyle(element).getPropertyValue(p!) : null;
    },
    [selector, property],
  );

describe('looks', () => {
  it('ruby shows plain text; a TypeScript keyword is #c678dd and a string #98c379', async () => {
    await setProps({ content: 'def greet; "hi"; end', language: 'ruby' });
    expect(await page.locator('.cm-line span').count()).toBe(0);

    await setProps({ content: 'const greeting = "hi"', language: 'typescript' });
    await page.locator('.cm-line span').first().waitFor();
    const colours = await page.evaluate(() =>
      Object.fromEntries([...document.querySelectorAll('.cm-line span')].map((s) => [s.textContent, getComputedStyle(s).color])),
    );
    expect(colours).toMatchObject({ const: 'rgb(198, 120, 221)', '"hi"': 'rgb(152, 195, 121)' });
  });

  it.each([
    [0, '14px'],
    [undefined, '14px'],
    [18, '18px'],
  ])('font size %s shows %s text in the module font list', async (fontSize, shown) => {
    await setProps({ content: 'text', fontSize });
    expect(await colourOf('.cm-line', 'font-size')).toBe(shown);
    expect(await colourOf('.cm-line', 'font-family')).toBe(
      '"JetBrains Mono", "Fira Code", Consolas, "Arial Hebrew", "Noto Sans Hebrew", monospace',
    );
  });

  it('the dark theme, the search panel and the minimap take their colours', async () => {
    await typeInto('alpha beta alpha\n'.repeat(40), 'javascript');
    await setProps({ showMinimap: true });
    await page.keyboard.press('Control+f');
    await page.keyboard.type('alpha');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(100);
    const looks = {
      editor: await colourOf('.cm-editor', 'background-color'),
      text: await colourOf('.cm-content'),
      gutter: await colourOf('.cm-gutters:not(.cm-minimap-gutter)'),
      panel: await colourOf('.cm-panel.cm-search', 'background-color'),
      field: await colourOf('.cm-search .cm-textfield', 'background-color'),
      button: await colourOf('.cm-search .cm-button', 'background-color'),
      match: await colourOf('.cm-searchMatch:not(.cm-searchMatch-selected)', 'background-color'),
      current: await colourOf('.cm-searchMatch-selected', 'background-color'),
      minimap: await colourOf('.cm-minimap-gutter', 'background-color'),
      minimapBorder: await colourOf('.cm-minimap-gutter', 'border-left'),
      overlay: [await colourOf('.cm-minimap-overlay', 'background-color'), await colourOf('.cm-minimap-overlay', 'opacity')],
    };
    await page.screenshot({ path: join(shotsDir, 'editor-search-minimap.png') });
    expect(looks).toEqual({
      editor: 'rgb(40, 44, 52)',
      text: 'rgb(171, 178, 191)',
      gutter: 'rgb(125, 135, 153)',
      panel: 'rgb(30, 30, 30)',
      field: 'rgb(60, 60, 60)',
      button: 'rgb(14, 99, 156)',
      match: 'rgba(255, 213, 0, 0.3)',
      current: 'rgba(255, 213, 0, 0.6)',
      minimap: 'rgb(30, 30, 30)',
      minimapBorder: '1px solid rgb(51, 51, 51)',
      overlay: ['rgb(255, 255, 255)', '0.1'],
    });
  });

  it('unwrapped, a line is as wide as its text but the active line spans the text area; a click past a line end types there; wrapped, each line spans it', async () => {
    const long = 'x'.repeat(300);
    await setProps({ content: `short\n${long}\nmid line`, language: 'plaintext' });
    const widths = () =>
      page.evaluate(() => {
        const width = (e: Element) => Math.round(e.getBoundingClientRect().width);
        return {
          content: width(document.querySelector('.cm-content')!),
          lines: [...document.querySelectorAll('.cm-line')].map((line) => [
            line.textContent,
            line.classList.contains('cm-activeLine'),
            width(line),
          ]),
        };
      });
    const third = await page.locator('.cm-line', { hasText: 'mid line' }).boundingBox();
    await page.mouse.click(third!.x + 600, third!.y + third!.height / 2);
    await page.keyboard.type('!');
    expect(await text()).toBe(`short\n${long}\nmid line!`);
    const unwrapped = await widths();
    const [first, second, active] = unwrapped.lines as Array<[string, boolean, number]>;
    expect(active).toEqual(['mid line!', true, unwrapped.content]);
    expect(first[2]).toBeLessThan(100);
    expect(second[2]).toBeGreaterThan(first[2]);
    expect(second[2]).toBeLessThanOrEqual(unwrapped.content);

    await setProps({ wordWrap: true });
    const wrapped = await widths();
    expect(wrapped.lines.map(([, , width]) => width)).toEqual([wrapped.content, wrapped.content, wrapped.content]);
  });
});

describe('tooltips', () => {
  it("a JSON error's message shows on the page in the dark theme when the pointer is over it", async () => {
    await typeInto('{\n  "a": nothing\n}', 'json');
    const mark = page.locator('.cm-lintPoint-error, .cm-lintRange-error').first();
    await mark.waitFor();
    await mark.hover();
    const tip = page.locator('.cm-tooltip');
    await tip.waitFor();
    expect([await tip.isVisible(), await colourOf('.cm-tooltip', 'background-color')]).toEqual([true, 'rgb(53, 58, 66)']);
  });
});

describe('the minimap', () => {
  // Whether each of the first `rows` rows of the minimap's canvas has a block drawn right of its
  // gutter, sampled at the middle of the row.
  const paintedRows = (rows: number) =>
    page.evaluate((count) => {
      const canvas = document.querySelector<HTMLCanvasElement>('.cm-minimap-gutter canvas')!;
      const rowHeight = document.querySelector<HTMLElement>('.cm-line')!.getBoundingClientRect().height / 4;
      const top = parseFloat(getComputedStyle(document.querySelector('.cm-content')!).paddingTop) / 4;
      const pixels = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
      return Array.from({ length: count }, (_, row) => {
        const y = Math.floor(top + (row + 0.5) * rowHeight);
        for (let x = 10; x < canvas.width; x++) if (pixels[(y * canvas.width + x) * 4 + 3]! > 0) return true;
        return false;
      });
    }, rows);

  it('draws a block row for each line with text, and a typed line gets its row', async () => {
    await typeInto('alpha beta\n\ngamma\n\n'.repeat(2000));
    await setProps({ showMinimap: true });
    await expect.poll(() => paintedRows(8)).toEqual([true, false, true, false, true, false, true, false]);
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.type('delta');
    await expect.poll(() => paintedRows(4)).toEqual([true, true, true, false]);
  });

  // Resolves once the grammar has parsed the whole text, the page has been idle and two frames have
  // followed: the minimap's own idle redraw, asked for earlier, has been painted by then.
  const settled = async () => {
    await page.waitForFunction(() => (window as any).editorHarness.parsed());
    await page.evaluate(
      () =>
        new Promise<void>((done) => requestIdleCallback(() => requestAnimationFrame(() => requestAnimationFrame(() => done())))),
    );
  };
  const FORTY_LINES = Array.from({ length: 40 }, (_, i) => `const value${i} = compute("text", ${i}); // note ${i}`).join('\n');
  // The minimap canvas's pixels, kept in the page under `name`.
  const keepPixels = (name: string) =>
    page.evaluate((key) => {
      const canvas = document.querySelector<HTMLCanvasElement>('.cm-minimap-gutter canvas')!;
      (window as any)[key] = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
    }, name);
  // How many colour channels of two kept paintings differ by more than a few steps, or -1 when their
  // sizes differ. A row painted again on its own may smooth the edges its blocks share with their
  // neighbours a step or two apart from a painting of the whole canvas; a row left as it was, or in
  // another colour, is many steps apart. The colours are compared as they show, weighted by their
  // opacity: the canvas gives back a nearly clear pixel's colour only in coarse steps (at an opacity
  // of 2 in 255, grey comes back as 128), which says nothing of what it shows.
  const channelsApart = (a: string, b: string) =>
    page.evaluate(
      ([first, second]) => {
        const [x, y] = [(window as any)[first] as Uint8ClampedArray, (window as any)[second] as Uint8ClampedArray];
        if (x.length !== y.length) return -1;
        let apart = 0;
        for (let pixel = 0; pixel < x.length; pixel += 4) {
          const [alphaX, alphaY] = [x[pixel + 3]!, y[pixel + 3]!];
          if (Math.abs(alphaX - alphaY) > 8) apart++;
          for (let i = pixel; i < pixel + 3; i++) if (Math.abs(x[i]! * alphaX - y[i]! * alphaY) / 255 > 8) apart++;
        }
        return apart;
      },
      [a, b],
    );

  it('typing in a line paints its row alone', async () => {
    // Plain text: no parse that runs out of its time on a loaded machine colours the rows again later.
    await typeInto(FORTY_LINES);
    await setProps({ showMinimap: true });
    await settled();
    // The heights of the canvas's clearings: a row painted again clears a band of its own.
    const clearings = () =>
      page.evaluate(() => ({
        cleared: (window as any).cleared.splice(0) as number[],
        height: document.querySelector<HTMLCanvasElement>('.cm-minimap-gutter canvas')!.height,
      }));
    await page.evaluate(() => {
      const cleared: number[] = ((window as any).cleared = []);
      const clear = CanvasRenderingContext2D.prototype.clearRect;
      CanvasRenderingContext2D.prototype.clearRect = function (x, y, w, h) {
        cleared.push(h);
        clear.call(this, x, y, w, h);
      };
    });
    await page.keyboard.press('Control+Home');
    for (const key of ['ArrowDown', 'ArrowDown', 'End']) await page.keyboard.press(key);
    await page.keyboard.type(' let more = 42;');
    await settled();
    const { cleared, height } = await clearings();
    expect(cleared.length).toBeGreaterThan(0);
    expect(cleared.filter((h) => h >= height / 20)).toEqual([]);
  });

  it('after edits and a selection the canvas is as a fresh minimap paints it', async () => {
    await typeInto(FORTY_LINES, 'typescript');
    await setProps({ showMinimap: true });
    await settled();
    await page.keyboard.press('Control+Home');
    for (const key of ['ArrowDown', 'ArrowDown', 'End']) await page.keyboard.press(key);
    await page.keyboard.type(' let more = 42;');
    await settled();

    // A comment opened and closed colours every row after it twice; the selection marks two rows.
    for (const key of ['ArrowDown', 'Home']) await page.keyboard.press(key);
    await page.keyboard.type('/* x */ "words" ');
    for (const key of ['Shift+ArrowDown', 'Shift+ArrowDown', 'Shift+End']) await page.keyboard.press(key);
    await settled();
    await keepPixels('typed');
    await setProps({ showMinimap: false });
    await setProps({ showMinimap: true });
    await settled();
    await keepPixels('fresh');
    expect(await channelsApart('typed', 'fresh')).toBe(0);
  });

  it('a press low on the minimap scrolls the editor there and moves the overlay with it', async () => {
    await typeInto('line of text\n'.repeat(3000));
    await setProps({ showMinimap: true });
    const where = () =>
      page.evaluate(() => ({
        scrolled: document.querySelector('.cm-scroller')!.scrollTop > 0,
        overlayMoved: parseFloat((document.querySelector('.cm-minimap-overlay') as HTMLElement).style.top) > 0,
      }));
    expect(await where()).toEqual({ scrolled: false, overlayMoved: false });
    const box = (await page.locator('.cm-minimap-inner').boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.9);
    await expect.poll(where).toEqual({ scrolled: true, overlayMoved: true });
  });
});
