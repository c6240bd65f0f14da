// The browser module's tabs and the part of them kept per repository.

export interface BrowserTab {
  id: string;
  url: string;
  title: string;
  loading: boolean;
  // Nothing tracks the frame's history: both stay false.
  canGoBack: boolean;
  canGoForward: boolean;
}

export interface BrowserRepoState {
  tabs: Array<{ url: string; title: string }>;
  // -1 when no tab is active.
  activeTabIndex: number;
}
