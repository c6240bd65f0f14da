import { isTextInput, lookup, setInputValue, sleep, trimmedText, waitForElement } from './dom';
import { numberOr, optionalText, requirePresent, requireText, type CommandArguments } from './arguments';

export type Command = (args: CommandArguments) => unknown;

const AsyncFunction = Object.getPrototypeOf(async () => {}).constructor as new (body: string) => () => Promise<unknown>;

async function waitOrThrow(selector: string): Promise<Element> {
  const element = await waitForElement(selector, 5000);
  if (!element) throw new Error(`Element not found: ${selector}`);
  return element;
}

// SVG elements (the page's MDI icons among them) have no click() of their own.
function clickElement(element: Element): void {
  if (element instanceof HTMLElement) element.click();
  else element.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }));
}

function checkbox(selector: string): HTMLInputElement {
  const element = lookup(selector);
  if (element.tagName !== 'INPUT' || (element as HTMLInputElement).type !== 'checkbox') {
    throw new Error(`Element is not a checkbox: ${selector}`);
  }
  return element as HTMLInputElement;
}

// The commands an automation client may run, by name.
export const commands: ReadonlyMap<string, Command> = new Map<string, Command>([
  [
    'navigate',
    async (args) => {
      location.hash = requireText(args, 'path');
      await sleep(100);
    },
  ],
  [
    'click',
    async (args) => {
      const selector = requireText(args, 'selector');
      const element = await waitOrThrow(selector);
      element.scrollIntoView({ behavior: 'instant', block: 'center' });
      await sleep(50);
      clickElement(element);
      await sleep(100);
    },
  ],
  [
    'type',
    async (args) => {
      const selector = requireText(args, 'selector');
      const text = requirePresent(args, 'text');
      const element = await waitOrThrow(selector);
      if (!isTextInput(element)) throw new Error(`Element is not an input: ${selector}`);
      setInputValue(element, text);
    },
  ],
  [
    'clear',
    (args) => {
      const selector = requireText(args, 'selector');
      const element = lookup(selector);
      if (!isTextInput(element)) throw new Error(`Element is not an input: ${selector}`);
      setInputValue(element, '');
    },
  ],
  ['getText', async (args) => trimmedText(await waitOrThrow(requireText(args, 'selector')))],
  [
    'getValue',
    (args) => {
      const selector = requireText(args, 'selector');
      const element = lookup(selector);
      if (!isTextInput(element) && element.tagName !== 'SELECT') throw new Error(`Element is not an input: ${selector}`);
      return (element as HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement).value;
    },
  ],
  [
    'getAttribute',
    (args) => {
      const selector = requireText(args, 'selector');
      const attribute = requireText(args, 'attribute');
      return lookup(selector).getAttribute(attribute);
    },
  ],
  ['exists', (args) => document.querySelector(requireText(args, 'selector')) !== null],
  [
    'waitFor',
    async (args) => {
      const selector = requireText(args, 'selector');
      return (await waitForElement(selector, numberOr(args, 'timeout', 5000))) !== null;
    },
  ],
  [
    'select',
    (args) => {
      const selector = requireText(args, 'selector');
      const value = requirePresent(args, 'value');
      const element = lookup(selector);
      if (element.tagName !== 'SELECT') throw new Error(`Element is not a select: ${selector}`);
      (element as HTMLSelectElement).value = value;
      element.dispatchEvent(new Event('change', { bubbles: true }));
    },
  ],
  [
    'check',
    (args) => {
      const element = checkbox(requireText(args, 'selector'));
      if (!element.checked) element.click();
    },
  ],
  [
    'uncheck',
    (args) => {
      const element = checkbox(requireText(args, 'selector'));
      if (element.checked) element.click();
    },
  ],
  ['getUrl', () => location.href],
  ['getTitle', () => document.title],
  ['eval', async (args) => new AsyncFunction(requireText(args, 'script'))()],
  [
    'getElements',
    (args) => {
      const matches = Array.from(document.querySelectorAll(requireText(args, 'selector')));
      return { count: matches.length, texts: matches.map(trimmedText) };
    },
  ],
  [
    'scrollTo',
    async (args) => {
      lookup(requireText(args, 'selector')).scrollIntoView({ behavior: 'smooth', block: 'center' });
      await sleep(300);
    },
  ],
  ['getHtml', (args) => lookup(optionalText(args, 'selector') ?? 'body').innerHTML],
  [
    'wait',
    async (args) => {
      await sleep(numberOr(args, 'ms', 1000));
    },
  ],
  [
    'focus',
    (args) => {
      (lookup(requireText(args, 'selector')) as HTMLElement).focus();
    },
  ],
  [
    'blur',
    (args) => {
      (lookup(requireText(args, 'selector')) as HTMLElement).blur();
    },
  ],
  [
    'pressKey',
    (args) => {
      const key = requireText(args, 'key');
      const selector = optionalText(args, 'selector');
      const target = selector !== undefined ? lookup(selector) : (document.activeElement ?? document.body);
      target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
      target.dispatchEvent(new KeyboardEvent('keyup', { key, bubbles: true }));
    },
  ],
  [
    'submit',
    (args) => {
      const element = lookup(requireText(args, 'selector'));
      const form = element.tagName === 'FORM' ? element : element.closest('form');
      if (!form) throw new Error('No form found');
      form.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    },
  ],
]);
