// The editing pane's rules: what a tab shows, which view a JSON file opens in, where a Markdown link leads, how a terminal pops out,
// where the split divider stops, and how tabs and sessions are drawn.
import { describe, expect, it } from 'vitest';
import type { TerminalSession } from '../../terminal/terminalStore';
import type { DiffTab, OpenFile, TerminalTab } from '../types';
import { NOT_AN_ARRAY, openingView, tableRefusal, TOO_LARGE_FOR_TABLE } from './jsonView';
import { resolveFileLink } from './markdownLinks';
import { paneContent, type PaneSelection } from './paneContent';
import { popOutFeatures, popOutQuery } from './popOut';
import { clampSplit, splitAt } from './splitResize';
import { fileTabIcon } from './tabIcons';
import { sessionsWithoutTab } from './terminalSessions';
import { isClaudeSession } from '../../terminal/sessions/sessionPresentation';

const file = (name: string): OpenFile => ({
  path: `src/${name}`,
  name,
  content: '',
  originalContent: '',
  language: 'x',
  isModified: false,
});
const session = (id: string, fields: Partial<TerminalSession> = {}): TerminalSession => ({
  id,
  name: id,
  type: 'container',
  state: 'disconnected',
  createdAt: 0,
  lastUsed: 0,
  ...fields,
});
const terminalTab = (sessionId: string, fields: Partial<TerminalTab> = {}): TerminalTab => ({
  id: sessionId,
  sessionId,
  tmuxSessionId: '',
  name: 'Term',
  type: 'terminal',
  ...fields,
});
const diffTab: DiffTab = { id: 'diff:a:working', path: 'a', name: 'a', type: 'diff', diff: '+x' };

describe('the content of the selected tab', () => {
  const none: PaneSelection = { terminalTab: null, sessions: [], diffTab: null, file: null, environmentId: 'env' };

  it.each([
    ['data.JSON', 'env', 'json'],
    ['README.MD', 'env', 'markdown'],
    ['notes.mdx', null, 'markdown'],
    ['a.markdown', 'env', 'markdown'],
    ['a.sqlite', 'env', 'sqlite'],
    ['b.DB', 'env', 'sqlite'],
    ['c.sqlite3', 'env', 'sqlite'],
    ['x.png', 'env', 'image'],
    ['logo.SVG', 'env', 'image'],
    ['x.png', null, 'code'],
    ['data.json', null, 'code'],
    ['a.sqlite', null, 'code'],
    ['main.ts', 'env', 'code'],
    ['json', 'env', 'code'],
    ['archive.png.txt', 'env', 'code'],
  ])('%s with environment %s shows %s', (name, environmentId, kind) => {
    expect(paneContent({ ...none, environmentId, file: file(name) }).kind).toBe(kind);
  });

  it('a terminal tab with its session comes before a diff tab, which comes before the file', () => {
    const all = { ...none, terminalTab: terminalTab('t1'), sessions: [session('t1')], diffTab, file: file('a.ts') };
    expect(paneContent(all)).toEqual({ kind: 'terminal', session: session('t1'), tab: terminalTab('t1') });
    expect(paneContent({ ...all, sessions: [session('other')] })).toEqual({ kind: 'diff', tab: diffTab });
    expect(paneContent({ ...all, sessions: [], diffTab: null }).kind).toBe('code');
    expect(paneContent(none)).toEqual({ kind: 'empty' });
  });
});

describe('the view a JSON file opens in', () => {
  const large = `[${'"0123456789",'.repeat(200_000)}1]`;
  it.each([
    ['an array', '[{"a": 1}]\n', { view: 'table' }, undefined],
    ['an array after a byte-order mark and blank lines', '\uFEFF\n\n  []', { view: 'table' }, undefined],
    ['an object', '{"name": "app"}', { view: 'text' }, NOT_AN_ARRAY],
    ['a number', '42', { view: 'text' }, NOT_AN_ARRAY],
    ['an array that does not parse', '[{"a": 1},', { view: 'text' }, 'The text is not valid JSON: '],
    ['an array larger than the table can hold', large, { view: 'text', notice: TOO_LARGE_FOR_TABLE }, TOO_LARGE_FOR_TABLE],
    [
      'an array of characters that take more bytes than there are characters',
      `["${'é'.repeat(1_100_000)}"]`,
      { view: 'text', notice: TOO_LARGE_FOR_TABLE },
      TOO_LARGE_FOR_TABLE,
    ],
  ])('%s', (_name, text, view, refusal) => {
    expect(openingView(text)).toEqual(view);
    if (refusal === undefined) expect(tableRefusal(text)).toBeUndefined();
    else expect(tableRefusal(text)).toContain(refusal);
  });
});

describe('file links in Markdown', () => {
  it.each([
    ['docs/x/a.md', '../b.md', 'docs/b.md'],
    ['docs/x/a.md', '/README.md', 'README.md'],
    ['docs/a.md', '../../../c.md', 'c.md'],
    ['./docs/a.md', './img/../b.md', 'docs/b.md'],
    ['a.md', 'b.md', 'b.md'],
    ['a.md', '..', '.'],
    ['docs/a.md', 'x//y/./z.md', 'docs/x/y/z.md'],
    ['docs/a.md', '/../../etc/passwd', 'etc/passwd'],
    ['docs/a.md', '/docs/../b.md', 'b.md'],
  ])('from %s, %s opens %s', (from, href, opened) => {
    expect(resolveFileLink(from, href)).toBe(opened);
  });
});

describe('popping a terminal tab out', () => {
  it.each([
    [
      'everything, the tab tmux id first',
      terminalTab('term-1', { name: 'My term', command: 'claude', tmuxSessionId: 'sess-tab' }),
      session('term-1', { environmentId: 'env-1', tmuxSessionId: 'sess-session' }),
      'sessionId=term-1&name=My+term&command=claude&environmentId=env-1&tmuxSessionId=sess-tab',
    ],
    [
      "the session's tmux id when the tab has none",
      terminalTab('term-2'),
      session('term-2', { environmentId: 'env-1', tmuxSessionId: 'sess-2' }),
      'sessionId=term-2&name=Term&environmentId=env-1&tmuxSessionId=sess-2',
    ],
    ['no session', terminalTab('term-3', { name: 'a&b=c' }), undefined, 'sessionId=term-3&name=a%26b%3Dc'],
  ])('the query with %s', (_label, tab, found, query) => {
    expect(popOutQuery(tab, found)).toBe(query);
  });

  it.each([
    [{ width: 1600, height: 1000 }, 'width=800,height=600,left=400,top=200,resizable=yes,scrollbars=no'],
    [{ width: 1366, height: 768 }, 'width=800,height=600,left=283,top=84,resizable=yes,scrollbars=no'],
    [{ width: 1001, height: 601 }, 'width=800,height=600,left=100.5,top=0.5,resizable=yes,scrollbars=no'],
  ])('a %o screen gives %s', (screen, features) => {
    expect(popOutFeatures(screen)).toBe(features);
  });
});

describe('the split divider', () => {
  it.each([
    [-50, 20],
    [0, 20],
    [19.9, 20],
    [20, 20],
    [55.5, 55.5],
    [80, 80],
    [80.1, 80],
    [400, 80],
  ])('%d %% is kept at %d %%', (percent, kept) => {
    expect(clampSplit(percent)).toBe(kept);
  });

  it.each([
    [100, { left: 100, width: 1000 }, 20],
    [600, { left: 100, width: 1000 }, 50],
    [5000, { left: 100, width: 1000 }, 80],
    [300, { left: 0, width: 0 }, 50],
  ])('the pointer at %d over %o sets %d %%', (x, box, percent) => {
    expect(splitAt(x, box)).toBe(percent);
  });
});

describe('how tabs and sessions are drawn', () => {
  it.each([
    ['a.js', 'javascript', '#f7df1e'],
    ['a.JSX', 'javascript', '#f7df1e'],
    ['a.ts', 'code', '#3178c6'],
    ['App.vue', 'web', '#42b883'],
    ['index.html', 'html', '#e34c26'],
    ['a.css', 'css', '#264de4'],
    ['package.json', 'data_object', '#cbcb41'],
    ['main.py', 'code', '#3776ab'],
    ['README.md', 'article', '#519aba'],
    ['ci.yml', 'settings', undefined],
    ['ci.yaml', 'settings', undefined],
    ['Makefile', 'description', '#9e9e9e'],
    ['js', 'description', '#9e9e9e'],
  ])('%s has the icon %s in %s', (name, icon, color) => {
    expect(fileTabIcon(name)).toEqual({ icon, color });
  });

  it('lists sessions without a tab, most recently used first, and knows Claude sessions in any case', () => {
    const sessions = [session('a', { lastUsed: 1 }), session('b', { lastUsed: 3 }), session('c', { lastUsed: 2 })];
    expect(sessionsWithoutTab(sessions, [terminalTab('b')]).map((s) => s.id)).toEqual(['c', 'a']);
    expect([
      isClaudeSession({ name: 'Claude Review' }),
      isClaudeSession({ name: 'Terminal 1', currentCommand: 'npx CLAUDE --x' }),
      isClaudeSession({ name: 'Terminal 1' }),
    ]).toEqual([true, true, false]);
  });
});
