import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Request } from 'playwright-core';
import { shotsDir, startPageHarness, type PageHarness } from './harness';
import { makeWorkingCopy, openOnWorkingCopy, row } from './codeFixture';

// The diff viewer laid out in Chromium: the file's changes with their widths, colours and the
// comment gutter that shows itself under the pointer, and a comment written with the keyboard.
let h: PageHarness;
const posted: unknown[] = [];
const LONG = `export const long = '${'x'.repeat(400)}';`;

beforeAll(async () => {
  h = await startPageHarness();
  const copy = makeWorkingCopy(h, 'env-diff');
  copy.write('app.ts', 'one\ntwo\nthree\n');
  copy.git('add', '-A');
  copy.git('commit', '-q', '-m', 'Start');
  copy.write('app.ts', `one\n${LONG}\nthree\n`);
  h.page.on('request', (request: Request) => {
    if (request.method() === 'POST' && request.url().endsWith('/git/env-diff/comments/file')) posted.push(request.postDataJSON());
  });
  await openOnWorkingCopy(h, copy);
  await row(h.page, './app.ts').click();
  await h.page.getByLabel('Show Changes').click();
  await h.page.locator('.diff-viewer .diff-line--addition').waitFor();
});
afterAll(async () => {
  await h?.close();
});

const line = (type: string) => h.page.locator(`.diff-viewer .diff-line--${type}`).first();

describe('the diff viewer in a browser', () => {
  it('lays out the gutter, the numbers and the content, and each long line scrolls on its own', async () => {
    const layout = await line('addition').evaluate((row) => {
      const width = (sel: string) => Math.round(row.querySelector(sel)!.getBoundingClientRect().width);
      const content = row.querySelector('.diff-line__content') as HTMLElement;
      const style = getComputedStyle(content);
      return {
        widths: [width('.diff-line__gutter'), width('.diff-line__num--old'), width('.diff-line__num--new')],
        font: [style.fontSize, /mono/i.test(style.fontFamily), style.whiteSpace],
        scrollsAlone:
          content.scrollWidth > content.clientWidth &&
          row.getBoundingClientRect().right <= row.parentElement!.getBoundingClientRect().right,
      };
    });
    expect(layout).toEqual({ widths: [24, 45, 45], font: ['13px', true, 'pre'], scrollsAlone: true });
  });

  it.each([
    ['addition', 'rgba(46, 160, 67, 0.15)', 'rgb(63, 185, 80)', '.diff-line__num--new', 'rgba(46, 160, 67, 0.3)'],
    ['deletion', 'rgba(248, 81, 73, 0.15)', 'rgb(248, 81, 73)', '.diff-line__num--old', 'rgba(248, 81, 73, 0.3)'],
    ['hunk', 'rgb(26, 58, 92)', 'rgb(86, 156, 214)', '.diff-line__num--old', 'rgba(0, 0, 0, 0)'],
    ['header', 'rgb(37, 37, 38)', 'rgb(150, 150, 150)', '.diff-line__num--old', 'rgba(0, 0, 0, 0)'],
  ])('tints %s rows', async (type, background, color, numberCell, numberBackground) => {
    const style = await line(type).evaluate((row, cell) => {
      const s = getComputedStyle(row);
      return [s.backgroundColor, s.color, getComputedStyle(row.querySelector(cell)!).backgroundColor];
    }, numberCell);
    expect(style).toEqual([background, color, numberBackground]);
  });

  it('shows "+" in the gutter under the pointer only, and takes a comment written with the keyboard', async () => {
    const plus = line('context').locator('button.diff-line__gutter .q-icon');
    const shown = () => plus.evaluate((icon) => getComputedStyle(icon).visibility);
    expect([await shown(), await line('hunk').locator('button').count(), await line('header').locator('button').count()]).toEqual(
      ['hidden', 0, 0],
    );
    await line('context').locator('button.diff-line__gutter').hover();
    expect([await shown(), await plus.innerText()]).toEqual(['visible', 'add']);

    await line('addition').locator('button.diff-line__gutter').click();
    const box = h.page.getByPlaceholder('Write a comment...');
    await expect.poll(() => box.evaluate((el) => el === document.activeElement)).toBe(true);
    await h.page.keyboard.type('Too long?');
    await h.page.keyboard.press('Control+Enter');
    await h.page.locator('.diff-viewer .comment-item__body', { hasText: 'Too long?' }).waitFor();
    expect(posted).toEqual([
      { path: './app.ts', lineNumber: 2, lineType: 'addition', contextLines: ['two', LONG, 'three'], body: 'Too long?' },
    ]);
    expect(await line('addition').locator('.diff-line__gutter .q-icon').innerText()).toBe('chat_bubble');
    await h.page.screenshot({ path: join(shotsDir, 'code-diff-comment.png') });
  });
});
