import { afterEach, describe, expect, it, vi } from 'vitest';
import { fileLinkTarget, findFileLinks } from './fileLinks';
import { withoutMouseMotion } from './inputFilter';
import { dropText } from './dropText';
import { typingElsewhere } from './focusRule';
import { THEME_KEYS, themeFor, themeLabel, widgetTheme, TERMINAL_THEMES } from './terminalThemes';
import { isAddTerminalKey, isFindKey } from './keys';

afterEach(() => vi.restoreAllMocks());

describe('file links', () => {
  const cases: [string, string, [string, number, number][]][] = [
    ['a path with line and column', 'see src/app/main.ts:42:7 for details', [['src/app/main.ts:42:7', 5, 24]]],
    ['a web address ending in a file', 'docs at https://example.com/guide/intro.html now', []],
    ['a path under .git/', 'wrote .git/hooks/pre-commit.sample', []],
    ['.git/config', 'edit .git/config', []],
    ['a path through node_modules/', 'in web/node_modules/vue/index.js:3', []],
    ['a name without an extension', 'make -f Makefile', []],
    [
      'relative paths and a bare name',
      './a.ts ../b/c.md:9 package.json',
      [
        ['./a.ts', 1, 6],
        ['../b/c.md:9', 8, 18],
        ['package.json', 20, 31],
      ],
    ],
    ['a path beside a web address', 'http://x.io/a.js and b.js', [['b.js', 22, 25]]],
  ];
  it.each(cases)('%s', (_name, line, expected) => {
    expect(findFileLinks(line).map((l) => [l.text, l.startColumn, l.endColumn])).toEqual(expected);
  });

  const targets: [string, ReturnType<typeof fileLinkTarget>][] = [
    ['src/app/main.ts:42:7', { path: 'src/app/main.ts', line: 42, column: 7 }],
    ['./a.ts:3', { path: 'a.ts', line: 3 }],
    ['../b/c.md', { path: '../b/c.md' }],
    ['./x.json', { path: 'x.json' }],
  ];
  it.each(targets)('the link %s opens %o', (text, target) => {
    expect(fileLinkTarget(text)).toEqual(target);
  });
});

describe('input filter', () => {
  it.each([
    ['a motion report is dropped', '\x1b[<35;10;5M', ''],
    ['a release-form motion report too', 'a\x1b[<35;1;2mb', 'ab'],
    ['several in one piece', '\x1b[<35;1;1M\x1b[<35;2;1M', ''],
    ['a click report is kept', '\x1b[<0;10;5M', '\x1b[<0;10;5M'],
    ['plain text is kept', 'ls -la\r', 'ls -la\r'],
  ])('%s', (_name, input, output) => {
    expect(withoutMouseMotion(input)).toBe(output);
  });
});

describe('dropped paths', () => {
  it.each([
    ['a blank and a dollar sign', ['my dir/$HOME.txt'], "'my dir/$HOME.txt'"],
    ['a single quote', ["it's.txt"], "'it'\\''s.txt'"],
    ['backslash, double quote, backtick and !', ['a\\b"c`d!e'], `'a\\b"c\`d!e'`],
    ['several, joined by one blank', ['/a b/x', '/c'], "'/a b/x' '/c'"],
    ['a path that starts with a dash', ['-rf'], "'-rf'"],
  ])('%s', (_name, paths, text) => {
    expect(dropText(paths)).toBe(text);
  });

  it('types no path with a control character, and warns', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(dropText(['evil\nrm -rf ~', 'ok'])).toBe("'ok'");
    expect(dropText(['tab\there', 'del\x7f', 'c1\u009b'])).toBeNull();
    expect(warn).toHaveBeenCalledTimes(4);
    expect(warn.mock.calls[0]).toEqual([
      '[TerminalInstance] Not typing a dropped path with a control character:',
      '"evil\\nrm -rf ~"',
    ]);
  });
});

describe('themes', () => {
  it('has four themes of 21 colours, labelled by their keys', () => {
    expect(THEME_KEYS).toEqual(['dark', 'light', 'monokai', 'solarizedDark']);
    expect(THEME_KEYS.map(themeLabel)).toEqual(['Dark', 'Light', 'Monokai', 'Solarized Dark']);
    for (const key of THEME_KEYS) expect(Object.keys(TERMINAL_THEMES[key]!)).toHaveLength(21);
  });

  it('falls back to dark for a key the table lacks', () => {
    expect(themeFor('nope')).toBe(TERMINAL_THEMES.dark);
    expect(themeFor('constructor')).toBe(TERMINAL_THEMES.dark);
    expect(widgetTheme('light')).toMatchObject({ background: '#ffffff', selectionBackground: 'rgba(0, 0, 0, 0.15)' });
    expect(widgetTheme('light')).not.toHaveProperty('selection');
  });
});

describe('keys', () => {
  const key = (init: KeyboardEventInit) => new KeyboardEvent('keydown', init);
  it.each([
    ['Ctrl+Shift+T', { ctrlKey: true, shiftKey: true, key: 'T', code: 'KeyT' }, true],
    ['Cmd+Shift+T', { metaKey: true, shiftKey: true, key: 'T', code: 'KeyT' }, true],
    ['Ctrl+Shift+t (caps lock)', { ctrlKey: true, shiftKey: true, key: 't', code: 'KeyT' }, true],
    ['Ctrl+T', { ctrlKey: true, key: 't', code: 'KeyT' }, false],
    ['Shift+T', { shiftKey: true, key: 'T', code: 'KeyT' }, false],
  ])('add terminal: %s', (_name, init, expected) => {
    expect(isAddTerminalKey(key(init))).toBe(expected);
  });
  it.each([
    ['Ctrl+F', { ctrlKey: true, key: 'f' }, true],
    ['Cmd+F', { metaKey: true, key: 'f' }, true],
    ['Ctrl+Shift+F', { ctrlKey: true, shiftKey: true, key: 'F' }, false],
    ['F', { key: 'f' }, false],
  ])('find: %s', (_name, init, expected) => {
    expect(isFindKey(key(init))).toBe(expected);
  });
});

describe('a connecting view takes the keyboard', () => {
  const html = `
    <div id="own"><textarea class="xterm-helper-textarea"></textarea></div>
    <div id="other"><textarea class="xterm-helper-textarea"></textarea></div>
    <div role="dialog"><input id="rename"><button id="ok">OK</button></div>
    <input id="search"><div id="editor" contenteditable="true"></div><button id="add">Add</button>`;
  const cases: [string, string | null, boolean][] = [
    ['from nothing', null, false],
    ['from its own input', '#own textarea', false],
    ['from another terminal', '#other textarea', false],
    ['from a button', '#add', false],
    ["not from a dialog's field", '#rename', true],
    ["not from a dialog's button", '#ok', true],
    ['not from a search box', '#search', true],
    ['not from an editor', '#editor', true],
  ];
  it.each(cases)('%s', (_name, focused, elsewhere) => {
    document.body.innerHTML = html;
    const active = focused === null ? document.body : document.querySelector(focused);
    expect(typingElsewhere(document.getElementById('own'), active)).toBe(elsewhere);
  });
});
