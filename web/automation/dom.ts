export const sleep = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));

// Looks the selector up every 100 ms until it matches or the time-out has passed.
export async function waitForElement(selector: string, timeoutMs = 5000): Promise<Element | null> {
  const started = Date.now();
  for (;;) {
    const element = document.querySelector(selector);
    if (element) return element;
    if (Date.now() - started >= timeoutMs) return null;
    await sleep(100);
  }
}

export function lookup(selector: string): Element {
  const element = document.querySelector(selector);
  if (!element) throw new Error(`Element not found: ${selector}`);
  return element;
}

export function isTextInput(element: Element): element is HTMLInputElement | HTMLTextAreaElement {
  return element.tagName === 'INPUT' || element.tagName === 'TEXTAREA';
}

export function setInputValue(element: HTMLInputElement | HTMLTextAreaElement, value: string): void {
  element.focus();
  element.value = value;
  element.dispatchEvent(new Event('input', { bubbles: true }));
  element.dispatchEvent(new Event('change', { bubbles: true }));
}

export function trimmedText(element: Element): string {
  return element.textContent?.trim() ?? '';
}
