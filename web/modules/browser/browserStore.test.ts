import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { useBrowserStore, type BrowserRepoState } from './browserStore';

let store: ReturnType<typeof useBrowserStore>;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  setActivePinia(createPinia());
  store = useBrowserStore();
});

const titles = () => store.tabs.map((tab) => tab.title);
const activeTitle = () => store.activeTab?.title ?? null;

function openThree(): string[] {
  return ['a', 'b', 'c'].map((name) => store.openTab(`https://${name}.example/`, name)!);
}

describe('opening tabs', () => {
  it('appends a loading tab that becomes active, titled by the address when no title is given', () => {
    const first = store.openTab('https://a.example/', 'A');
    const second = store.openTab('https://b.example/', '');
    const third = store.openTab('https://c.example/');
    expect(titles()).toEqual(['A', 'https://b.example/', 'https://c.example/']);
    expect(store.activeTabId).toBe(third);
    expect(store.tabs.every((tab) => tab.loading && !tab.canGoBack && !tab.canGoForward)).toBe(true);
    expect(new Set([first, second, third]).size).toBe(3);
    expect(first).toMatch(/^browser-\d+-[0-9a-z]{1,9}$/);
  });

  it('navigates and updates only the tab named, and ignores unknown ids', () => {
    const [a, b] = openThree();
    store.updateTab(a, { loading: false, title: 'Loaded' });
    store.navigateTo(b, 'https://moved.example/');
    store.updateTab('browser-0-none', { title: 'lost' });
    store.navigateTo('browser-0-none', 'https://lost.example/');
    store.setActiveTab('browser-0-none');
    expect(store.tabs.map(({ url, title, loading }) => [url, title, loading])).toEqual([
      ['https://a.example/', 'Loaded', false],
      ['https://moved.example/', 'b', true],
      ['https://c.example/', 'c', true],
    ]);
    expect(activeTitle()).toBe('c');
  });
});

describe('addresses that are not web addresses', () => {
  // Each would run in the tab's frame with the app's own origin, or is no page at all.
  const notWeb = [
    'javascript:parent.__ZELVO__',
    'JavaScript:alert(1)',
    ' javascript:alert(1)',
    'data:text/html,<script>parent.x=1</script>',
    'zelvo://localhost/',
    'about:srcdoc',
    'blob:zelvo://localhost/1',
    '/relative',
    'HTTPS://upper.example/',
    '',
  ];

  it.each(notWeb)('%j opens no tab and moves no tab there', (url) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const id = store.openTab('https://a.example/', 'a')!;
    expect(store.openTab(url, 'evil')).toBeNull();
    store.navigateTo(id, url);
    store.updateTab(id, { url, title: 'evil' });
    expect(store.tabs.map(({ url: address, title }) => [address, title])).toEqual([['https://a.example/', 'a']]);
    expect(store.activeTabId).toBe(id);
    expect(warn).toHaveBeenCalledWith('[Browser] Refused an address that is not http or https:', url);
  });

  it('drops them from saved state, which any local client or plugin can write; the active position still holds', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const saved = {
      tabs: [
        { url: 'javascript:parent.__ZELVO__.core.invoke("get_port")', title: 'evil' },
        { url: 'https://a.example/', title: 'a' },
        { url: 'zelvo://localhost/', title: 'app' },
        null,
        { title: 'no address' },
        { url: 'http://localhost:3000/', title: 'dev' },
      ],
    } as unknown as BrowserRepoState;
    for (const [activeTabIndex, active] of [
      [1, 'a'],
      [5, 'dev'],
      [0, 'dev'],
      [2, 'dev'],
    ] as const) {
      store.importRepoState({ ...saved, activeTabIndex });
      expect(titles()).toEqual(['a', 'dev']);
      expect(activeTitle()).toBe(active);
    }
    expect(console.log).toHaveBeenLastCalledWith('[Browser] Imported repo state:', 2);
    store.importRepoState({ ...saved, tabs: saved.tabs.slice(0, 1), activeTabIndex: 0 });
    expect([store.tabs, store.activeTab]).toEqual([[], null]);
  });
});

describe('closeTab', () => {
  it.each<[string, number, number, string[], string | null]>([
    ['the active middle tab activates the one to its right', 1, 1, ['a', 'c'], 'c'],
    ['the active last tab activates the new last tab', 2, 2, ['a', 'b'], 'b'],
    ['the active first tab activates the next one', 0, 0, ['b', 'c'], 'b'],
    ['a tab that is not active leaves the active one', 0, 2, ['b', 'c'], 'c'],
    ['an inactive tab to the right of the active one', 2, 0, ['a', 'b'], 'a'],
  ])('%s', (_name, closed, active, left, nowActive) => {
    const ids = openThree();
    store.setActiveTab(ids[active]);
    store.closeTab(ids[closed]);
    expect(titles()).toEqual(left);
    expect(activeTitle()).toBe(nowActive);
  });

  it('leaves no active tab when the last one closes, and ignores an unknown id', () => {
    const id = store.openTab('https://a.example/')!;
    store.closeTab('browser-0-none');
    expect(store.tabs).toHaveLength(1);
    store.closeTab(id);
    expect([store.tabs, store.activeTabId, store.activeTab]).toEqual([[], null, null]);
  });
});

describe('repository state', () => {
  const saved = (activeTabIndex: unknown): BrowserRepoState =>
    ({
      tabs: [
        { url: 'https://a.example/', title: 'a' },
        { url: 'https://b.example/', title: '' },
        { url: 'https://c.example/', title: 'c' },
      ],
      activeTabIndex,
    }) as BrowserRepoState;

  it.each<[string, BrowserRepoState | null, string[], string | null]>([
    ['the saved position', saved(0), ['a', 'https://b.example/', 'c'], 'a'],
    ['-1 leaves the last tab active', saved(-1), ['a', 'https://b.example/', 'c'], 'c'],
    ['beyond the list leaves the last tab active', saved(5), ['a', 'https://b.example/', 'c'], 'c'],
    ['null leaves the last tab active', saved(null), ['a', 'https://b.example/', 'c'], 'c'],
    ['a fraction leaves the last tab active', saved(0.5), ['a', 'https://b.example/', 'c'], 'c'],
    ['an empty state leaves no tab', { tabs: [], activeTabIndex: 0 }, [], null],
    ['no state leaves no tab', null, [], null],
    ['a state whose tabs are no list leaves no tab', { tabs: 1, activeTabIndex: 0 } as unknown as BrowserRepoState, [], null],
  ])('import: %s', (_name, state, expectedTitles, active) => {
    store.openTab('https://old.example/', 'old');
    store.importRepoState(state);
    expect(titles()).toEqual(expectedTitles);
    expect(activeTitle()).toBe(active);
    expect(store.tabs.every((tab) => tab.loading)).toBe(true);
  });

  it('exports addresses, titles and the active position, and imports them back under new ids', () => {
    expect(store.exportRepoState()).toEqual({ tabs: [], activeTabIndex: -1 });
    const ids = openThree();
    store.setActiveTab(ids[1]);
    const state = store.exportRepoState();
    expect(state).toEqual({
      tabs: [
        { url: 'https://a.example/', title: 'a' },
        { url: 'https://b.example/', title: 'b' },
        { url: 'https://c.example/', title: 'c' },
      ],
      activeTabIndex: 1,
    });
    store.importRepoState(state);
    expect(store.exportRepoState()).toEqual(state);
    expect(store.tabs.some((tab) => ids.includes(tab.id))).toBe(false);
    expect(console.log).toHaveBeenCalledWith('[Browser] Imported repo state:', 3);
    store.clearTabs();
    expect(store.exportRepoState()).toEqual({ tabs: [], activeTabIndex: -1 });
  });
});
