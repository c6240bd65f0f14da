import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { isWebAddress } from './addresses';
import type { BrowserRepoState, BrowserTab } from './browserTypes';

export type { BrowserRepoState, BrowserTab };

/** "browser-<ms>-<up to 9 base-36 letters>". */
function newTabId(): string {
  return `browser-${Date.now()}-${Math.random().toString(36).slice(2, 11)}`;
}

const TAG = '[Browser]';

// Only web addresses become tabs: any other scheme would run in the tab's frame with the app's own
// origin, and saved state can be written by any local client or plugin.
function refused(url: unknown): boolean {
  if (typeof url === 'string' && isWebAddress(url)) return false;
  console.warn(`${TAG} Refused an address that is not http or https:`, url);
  return true;
}

// The tabs of the browser module; their pages live in the views.
export const useBrowserStore = defineStore('browser', () => {
  const tabs = ref<BrowserTab[]>([]);
  const activeTabId = ref<string | null>(null);

  const activeTab = computed(() => tabs.value.find((tab) => tab.id === activeTabId.value) ?? null);

  const indexOf = (tabId: string): number => tabs.value.findIndex((tab) => tab.id === tabId);

  /** The new tab's id; null, and no tab, for an address that is not http or https. */
  function openTab(url: string, title?: string): string | null {
    if (refused(url)) return null;
    const tab: BrowserTab = { id: newTabId(), url, title: title || url, loading: true, canGoBack: false, canGoForward: false };
    tabs.value.push(tab);
    activeTabId.value = tab.id;
    return tab.id;
  }

  function closeTab(tabId: string): void {
    const index = indexOf(tabId);
    if (index < 0) return;
    tabs.value.splice(index, 1);
    if (activeTabId.value !== tabId) return;
    // The tab that moved into the closed one's place, else the new last one.
    const next = tabs.value[Math.min(index, tabs.value.length - 1)];
    activeTabId.value = next?.id ?? null;
  }

  function setActiveTab(tabId: string): void {
    if (indexOf(tabId) >= 0) activeTabId.value = tabId;
  }

  function updateTab(tabId: string, fields: Partial<Omit<BrowserTab, 'id'>>): void {
    const tab = tabs.value[indexOf(tabId)];
    if (!tab || ('url' in fields && refused(fields.url))) return;
    Object.assign(tab, fields);
  }

  function navigateTo(tabId: string, url: string): void {
    updateTab(tabId, { url, loading: true });
  }

  function clearTabs(): void {
    tabs.value = [];
    activeTabId.value = null;
  }

  function exportRepoState(): BrowserRepoState {
    return {
      tabs: tabs.value.map(({ url, title }) => ({ url, title })),
      activeTabIndex: activeTabId.value === null ? -1 : indexOf(activeTabId.value),
    };
  }

  function importRepoState(state: BrowserRepoState | null): void {
    clearTabs();
    if (!state || !Array.isArray(state.tabs) || state.tabs.length === 0) return;
    // Positions of the saved list; a refused tab leaves a null, so the saved active position still holds.
    const ids = state.tabs.map((saved) => openTab(saved?.url, saved?.title));
    const index = state.activeTabIndex;
    const active = Number.isInteger(index) && index >= 0 && index < ids.length ? ids[index] : null;
    if (active) activeTabId.value = active;
    console.log(`${TAG} Imported repo state:`, tabs.value.length);
  }

  return {
    tabs,
    activeTabId,
    activeTab,
    openTab,
    closeTab,
    setActiveTab,
    updateTab,
    navigateTo,
    clearTabs,
    exportRepoState,
    importRepoState,
  };
});
