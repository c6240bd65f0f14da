import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAutomationBridge, installAutomationBridge } from './bridge';

const invoke = vi.fn(() => Promise.resolve(null));
const bridge = createAutomationBridge({ invoke, screenshot: () => Promise.resolve('data:image/png;base64,AAAA') });
let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  document.title = 'Quorvel';
  document.body.innerHTML = `
    <form id="f"><input id="name" value="old"><textarea id="notes"></textarea><button id="inside">x</button></form>
    <select id="pick"><option value="a">A</option><option value="b">B</option></select>
    <input id="agree" type="checkbox">
    <div id="plain" data-kind="box">  Hello  </div>
    <p class="item"> one </p><p class="item">two</p>`;
  vi.spyOn(console, 'log').mockImplementation(() => {});
  errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  invoke.mockClear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('argument and error rules', () => {
  it.each<[string, Record<string, unknown>, string]>([
    ['navigate', {}, 'Missing path argument'],
    ['click', { selector: '' }, 'Missing selector argument'],
    ['type', { text: 'x' }, 'Missing selector argument'],
    ['type', { selector: '#name' }, 'Missing text argument'],
    ['clear', {}, 'Missing selector argument'],
    ['getText', { selector: null }, 'Missing selector argument'],
    ['getValue', {}, 'Missing selector argument'],
    ['getAttribute', { selector: '#plain' }, 'Missing attribute argument'],
    ['exists', {}, 'Missing selector argument'],
    ['waitFor', {}, 'Missing selector argument'],
    ['select', { selector: '#pick' }, 'Missing value argument'],
    ['check', {}, 'Missing selector argument'],
    ['uncheck', {}, 'Missing selector argument'],
    ['eval', { script: '' }, 'Missing script argument'],
    ['getElements', {}, 'Missing selector argument'],
    ['scrollTo', {}, 'Missing selector argument'],
    ['focus', {}, 'Missing selector argument'],
    ['blur', {}, 'Missing selector argument'],
    ['pressKey', { selector: '#name' }, 'Missing key argument'],
    ['submit', {}, 'Missing selector argument'],
    ['clear', { selector: '#nope' }, 'Element not found: #nope'],
    ['getValue', { selector: '#nope' }, 'Element not found: #nope'],
    ['getAttribute', { selector: '#nope', attribute: 'id' }, 'Element not found: #nope'],
    ['getHtml', { selector: '#nope' }, 'Element not found: #nope'],
    ['pressKey', { key: 'a', selector: '#nope' }, 'Element not found: #nope'],
    ['type', { selector: '#plain', text: 'x' }, 'Element is not an input: #plain'],
    ['clear', { selector: '#pick' }, 'Element is not an input: #pick'],
    ['getValue', { selector: '#plain' }, 'Element is not an input: #plain'],
    ['select', { selector: '#name', value: 'a' }, 'Element is not a select: #name'],
    ['check', { selector: '#name' }, 'Element is not a checkbox: #name'],
    ['uncheck', { selector: '#plain' }, 'Element is not a checkbox: #plain'],
    ['submit', { selector: '#plain' }, 'No form found'],
    ['eval', { script: 'throw new Error("from script")' }, 'from script'],
  ])('%s %j fails with "%s"', async (command, args, message) => {
    const before = document.body.innerHTML;
    await expect(bridge.execute(command, args)).rejects.toThrow(message);
    expect(document.body.innerHTML).toBe(before);
    expect(errors).toHaveBeenCalledWith('[Automation] Error:', expect.objectContaining({ message }));
  });

  it.each<[unknown]>([[null], [5], ['#name']])('treats the arguments %j as none', async (args) => {
    await expect(bridge.execute('click', args as never)).rejects.toThrow('Missing selector argument');
    expect(await bridge.execute('getTitle', args as never)).toBe('Quorvel');
  });

  it.each(['fly', 'constructor', 'toString', '__proto__'])(
    'refuses the unknown command %s without an error line',
    async (name) => {
      await expect(bridge.execute(name)).rejects.toThrow(`Unknown command: ${name}`);
      expect(errors).not.toHaveBeenCalled();
    },
  );
});

describe('commands', () => {
  it('types an empty text, firing input then change', async () => {
    const input = document.querySelector<HTMLInputElement>('#name')!;
    const events: string[] = [];
    document.addEventListener('input', () => events.push('input'));
    document.addEventListener('change', () => events.push('change'));
    await bridge.execute('type', { selector: '#name', text: '' });
    expect(input.value).toBe('');
    expect(events).toEqual(['input', 'change']);
    expect(document.activeElement).toBe(input);
  });

  it.each<[string, Record<string, unknown>, unknown]>([
    ['getTitle', {}, 'Quorvel'],
    ['getText', { selector: '#plain' }, 'Hello'],
    ['getValue', { selector: '#pick' }, 'a'],
    ['getAttribute', { selector: '#plain', attribute: 'data-kind' }, 'box'],
    ['getAttribute', { selector: '#plain', attribute: 'missing' }, null],
    ['exists', { selector: '#plain' }, true],
    ['exists', { selector: '#nope' }, false],
    ['getElements', { selector: '.item' }, { count: 2, texts: ['one', 'two'] }],
    ['getHtml', { selector: '#plain' }, '  Hello  '],
    ['eval', { script: 'await null; return document.title' }, 'Quorvel'],
  ])('%s %j gives %j', async (command, args, result) => {
    expect(await bridge.execute(command, args)).toEqual(result);
  });

  it('clicks an SVG icon, which has no click() of its own', async () => {
    vi.useFakeTimers();
    document.body.insertAdjacentHTML('beforeend', '<svg id="icon"><path d="M0 0"/></svg>');
    const clicked = vi.fn();
    document.querySelector('#icon')!.addEventListener('click', clicked);
    const click = bridge.execute('click', { selector: '#icon path' });
    await vi.advanceTimersByTimeAsync(200);
    await click;
    expect(clicked).toHaveBeenCalledOnce();
  });

  it('changes selects and checkboxes with change events', async () => {
    const changes: string[] = [];
    document.addEventListener('change', (event) => changes.push((event.target as Element).id));
    await bridge.execute('select', { selector: '#pick', value: 'b' });
    await bridge.execute('check', { selector: '#agree' });
    await bridge.execute('check', { selector: '#agree' });
    expect(document.querySelector<HTMLSelectElement>('#pick')!.value).toBe('b');
    expect(document.querySelector<HTMLInputElement>('#agree')!.checked).toBe(true);
    await bridge.execute('uncheck', { selector: '#agree' });
    expect(document.querySelector<HTMLInputElement>('#agree')!.checked).toBe(false);
    expect(changes).toEqual(['pick', 'agree', 'agree']);
  });

  it('presses a key on the body when nothing has the focus, and submits the enclosing form', async () => {
    const keys: string[] = [];
    document.body.addEventListener('keydown', (event) => keys.push(`down:${event.key}:${event.target === document.body}`));
    document.body.addEventListener('keyup', (event) => keys.push(`up:${event.key}`));
    (document.activeElement as HTMLElement | null)?.blur();
    await bridge.execute('pressKey', { key: 'Enter' });
    expect(keys).toEqual(['down:Enter:true', 'up:Enter']);

    const submitted: boolean[] = [];
    document.querySelector('#f')!.addEventListener('submit', (event) => submitted.push(event.cancelable));
    await bridge.execute('submit', { selector: '#inside' });
    expect(submitted).toEqual([true]);
  });

  it('waits for an element that appears later, and gives up after the default 5000 ms', async () => {
    vi.useFakeTimers();
    const clicked = vi.fn();
    const click = bridge.execute('click', { selector: '#late' });
    setTimeout(() => {
      const button = document.createElement('button');
      button.id = 'late';
      button.onclick = clicked;
      document.body.appendChild(button);
    }, 2000);
    await vi.advanceTimersByTimeAsync(2500);
    await click;
    expect(clicked).toHaveBeenCalledOnce();

    const waited = bridge.execute('waitFor', { selector: '#never', timeout: 0 });
    await vi.advanceTimersByTimeAsync(4900);
    let settled = false;
    void waited.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(300);
    expect(await waited).toBe(false);

    const never = bridge.execute('click', { selector: '#never' });
    const failure = expect(never).rejects.toThrow('Element not found: #never');
    await vi.advanceTimersByTimeAsync(5200);
    await failure;
  });
});

describe('screenshots and installation', () => {
  it('hands the captured PNG to the shell', async () => {
    await bridge.captureAndSend();
    expect(invoke).toHaveBeenCalledWith('automation_screenshot_data', { data: 'data:image/png;base64,AAAA' });
  });

  it('joins a capture asked for while one is being drawn, and draws anew once it is sent', async () => {
    let finish: (data: string) => void = () => undefined;
    const screenshot = vi.fn(() => new Promise<string>((resolve) => (finish = resolve)));
    const slow = createAutomationBridge({ invoke, screenshot });
    const first = slow.captureAndSend();
    const second = slow.captureAndSend();
    finish('data:image/png;base64,BBBB');
    await Promise.all([first, second]);
    expect(screenshot).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledTimes(1);
    const third = slow.captureAndSend();
    finish('data:image/png;base64,CCCC');
    await third;
    expect(screenshot).toHaveBeenCalledTimes(2);
    expect(invoke).toHaveBeenLastCalledWith('automation_screenshot_data', { data: 'data:image/png;base64,CCCC' });
  });

  it('reports and rethrows a failed capture', async () => {
    const failing = createAutomationBridge({ invoke, screenshot: () => Promise.reject(new Error('Failed to load pagecanvas')) });
    await expect(failing.captureAndSend()).rejects.toThrow('Failed to load pagecanvas');
    expect(errors).toHaveBeenCalledWith('[Automation] Screenshot capture failed:', expect.any(Error));
    expect(invoke).not.toHaveBeenCalled();
  });

  it('installs a fresh bridge with no last result', () => {
    installAutomationBridge({ invoke });
    expect(window.__ZELVO_AUTOMATION__?._lastResult).toBeNull();
    expect(typeof window.__ZELVO_AUTOMATION__?.execute).toBe('function');
  });
});
