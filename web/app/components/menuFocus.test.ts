import { afterEach, describe, expect, it } from 'vitest';
import { useMenuFocus } from './menuFocus';

function button(label: string, parent: HTMLElement = document.body): HTMLButtonElement {
  const element = document.createElement('button');
  element.textContent = label;
  parent.appendChild(element);
  return element;
}

describe('useMenuFocus', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  // Where the keyboard is as the menu starts to close, and where it is afterwards.
  it.each([
    ['on a choice of the menu', 'item', 'row'],
    ['with nothing focused', 'body', 'row'],
    ['after a click outside that focused what it clicked', 'outside', 'outside'],
  ])('gives the keyboard back %s', (_case, focusedAtHide, expected) => {
    const row = button('row');
    const menu = document.createElement('div');
    menu.className = 'q-menu';
    document.body.appendChild(menu);
    const item = button('item', menu);
    const outside = button('outside');
    const focus = useMenuFocus();

    row.focus();
    focus.onBeforeShow();
    if (focusedAtHide === 'item') item.focus();
    if (focusedAtHide === 'body') item.blur();
    if (focusedAtHide === 'outside') outside.focus();
    focus.onBeforeHide();

    expect(document.activeElement).toBe({ row, outside }[expected]);
  });

  it('gives it back once, and never to an element that is gone', () => {
    const row = button('row');
    const focus = useMenuFocus();
    row.focus();
    focus.onBeforeShow();
    row.blur();
    focus.onBeforeHide();
    expect(document.activeElement).toBe(row);
    // A second close without a new opening hands nothing back.
    row.blur();
    focus.onBeforeHide();
    expect(document.activeElement).toBe(document.body);

    row.focus();
    focus.onBeforeShow();
    row.remove();
    focus.onBeforeHide();
    expect(document.activeElement).toBe(document.body);
  });
});
