// The terminal store: the page's one record of terminal sessions, the layout that shows them,
// the terminal settings, the module-wide search and the terminal token.
import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { getSetting, setSetting } from '../../services';
import {
  DEFAULT_TERMINAL_SETTINGS,
  MAX_STACKED_TERMINALS,
  MAX_TILED_TERMINALS,
  TERMINAL_SETTINGS_KEYS,
  type CreateSessionOptions,
  type LayoutMode,
  type MainTerminalSide,
  type SearchDirection,
  type SplitDirection,
  type TerminalConfig,
  type TerminalRepoState,
  type TerminalSession,
  type TerminalSessionState,
} from './terminalTypes';
import { newSessionId, newTmuxSessionId, nextSessionName } from './sessionNaming';
import { isTokenFresh, restoreToken, saveToken } from './tokenStorage';
import { createSessionDiscovery } from './discovery/sessionDiscovery';
import { createToolState } from './tools/toolState';

export * from './terminalTypes';

const defaults = (): TerminalConfig => ({ ...DEFAULT_TERMINAL_SETTINGS });

// The settings row holds the record's JSON text, which the table encodes once more.
function decodeStoredSettings(value: unknown): Partial<TerminalConfig> {
  if (typeof value !== 'string') throw new Error('Stored terminal settings are not JSON text');
  const record: unknown = JSON.parse(value);
  if (record === null || typeof record !== 'object' || Array.isArray(record)) {
    throw new Error('Stored terminal settings are not an object');
  }
  return record as Partial<TerminalConfig>;
}

export const useTerminalStore = defineStore('terminal', () => {
  const sessions = ref<TerminalSession[]>([]);
  const activeSessionId = ref<string | null>(null);
  const settings = ref<TerminalConfig>(defaults());
  const isInitialized = ref(false);
  const terminalToken = ref<string | null>(null);
  const tokenExpiry = ref(0);
  const tiledSessionIds = ref<string[]>([]);
  const splitDirection = ref<SplitDirection>('horizontal');
  const layoutMode = ref<LayoutMode>('stacked');
  const mainTerminalSide = ref<MainTerminalSide>('left');
  // Credential tools.
  const availableTools = ref<string[]>([]);
  const enabledTools = ref<string[]>([]);
  const detectingTools = ref(false);
  const toolDetectionError = ref<string | null>(null);
  const globalSearchQuery = ref('');
  const globalSearchTrigger = ref(0);
  const globalSearchDirection = ref<SearchDirection>('next');

  const activeSession = computed(() => sessions.value.find((s) => s.id === activeSessionId.value) ?? null);
  const maxTerminals = computed(() => (layoutMode.value === 'tiled' ? MAX_TILED_TERMINALS : MAX_STACKED_TERMINALS));
  const tiledSessions = computed(() =>
    tiledSessionIds.value
      .map((id) => sessions.value.find((s) => s.id === id))
      .filter((s): s is TerminalSession => s !== undefined)
      .slice(0, maxTerminals.value),
  );
  const tiledCount = computed(() => tiledSessionIds.value.length);
  const visibleCount = computed(() => Math.min(tiledCount.value, maxTerminals.value));
  const canAddTiledTerminal = computed(() => tiledCount.value < maxTerminals.value);

  const find = (id: string) => sessions.value.find((s) => s.id === id);

  async function init(): Promise<void> {
    if (isInitialized.value) return;
    try {
      const stored = await getSetting(TERMINAL_SETTINGS_KEYS.SETTINGS);
      if (stored !== undefined && stored !== null) settings.value = { ...defaults(), ...decodeStoredSettings(stored) };
      const token = restoreToken();
      if (token) {
        terminalToken.value = token.token;
        tokenExpiry.value = token.expiry;
        console.log('[Terminal] Restored token from localStorage');
      }
      console.log('[Terminal] Store initialized');
    } catch (error) {
      console.error('[Terminal] Failed to load settings:', error);
    }
    isInitialized.value = true;
  }

  function createSession(options: CreateSessionOptions = {}): TerminalSession {
    const now = Date.now();
    const session: TerminalSession = {
      id: newSessionId(),
      name:
        options.name ||
        nextSessionName(
          sessions.value.map((s) => s.name),
          options.repoName,
        ),
      repoName: options.repoName,
      type: options.environmentId ? 'container' : 'local',
      environmentId: options.environmentId,
      cwd: options.cwd,
      state: 'disconnected',
      createdAt: now,
      lastUsed: now,
      tmuxSessionId: options.tmuxSessionId ?? (options.environmentId ? newTmuxSessionId() : undefined),
      initialCommand: options.initialCommand,
    };
    sessions.value.push(session);
    activeSessionId.value = session.id;
    console.log('[Terminal] Created session:', session.id, session.name);
    return find(session.id)!;
  }

  function updateSessionState(id: string, state: TerminalSessionState, error?: string): void {
    const session = find(id);
    if (!session) return;
    session.state = state;
    session.error = error;
    session.lastUsed = Date.now();
  }

  function updateSessionTmuxId(id: string, tmuxSessionId: string): void {
    const session = find(id);
    if (!session || !tmuxSessionId) return;
    session.tmuxSessionId = tmuxSessionId;
    console.log('[Terminal] Updated session tmuxSessionId:', id, tmuxSessionId);
  }

  function updateSessionClientCount(id: string, count: number): void {
    const session = find(id);
    if (!session) return;
    session.wsClientCount = count;
    session.lastUsed = Date.now();
  }

  function setActiveSession(id: string | null): void {
    activeSessionId.value = id;
    const session = id === null ? undefined : find(id);
    if (session) session.lastUsed = Date.now();
  }

  /** The session's initial command has been typed: a reconnect or a new view does not type it again. */
  function clearInitialCommand(id: string): void {
    const session = find(id);
    if (session) session.initialCommand = undefined;
  }

  function renameSession(id: string, name: string): void {
    const session = find(id);
    if (session) session.name = name;
  }

  function removeSession(id: string): void {
    if (!find(id)) return;
    sessions.value = sessions.value.filter((s) => s.id !== id);
    tiledSessionIds.value = tiledSessionIds.value.filter((t) => t !== id);
    if (activeSessionId.value === id) activeSessionId.value = sessions.value.at(-1)?.id ?? null;
    console.log('[Terminal] Removed session:', id);
  }

  function addTiledTerminal(options: CreateSessionOptions = {}): TerminalSession | undefined {
    if (!canAddTiledTerminal.value) {
      console.warn('[Terminal] Cannot add terminal: layout is full', `(${tiledCount.value}/${maxTerminals.value})`);
      return undefined;
    }
    const session = createSession(options);
    tiledSessionIds.value.push(session.id);
    return session;
  }

  function removeTiledTerminal(id: string): void {
    tiledSessionIds.value = tiledSessionIds.value.filter((t) => t !== id);
  }

  function toggleSplitDirection(): void {
    splitDirection.value = splitDirection.value === 'horizontal' ? 'vertical' : 'horizontal';
  }

  function toggleLayoutMode(): void {
    layoutMode.value = layoutMode.value === 'stacked' ? 'tiled' : 'stacked';
  }

  function toggleMainTerminalSide(): void {
    mainTerminalSide.value = mainTerminalSide.value === 'left' ? 'right' : 'left';
  }

  async function storeSettings(): Promise<void> {
    await setSetting(TERMINAL_SETTINGS_KEYS.SETTINGS, JSON.stringify(settings.value));
  }

  async function updateSettings(partial: Partial<TerminalConfig>): Promise<void> {
    settings.value = { ...settings.value, ...partial };
    await storeSettings();
  }

  async function resetSettings(): Promise<void> {
    settings.value = defaults();
    await storeSettings();
  }

  function setGlobalSearch(query: string): void {
    globalSearchQuery.value = query;
    if (query) searchNext();
  }

  function stepSearch(direction: SearchDirection): void {
    if (!globalSearchQuery.value) return;
    globalSearchDirection.value = direction;
    globalSearchTrigger.value += 1;
  }

  const searchNext = () => stepSearch('next');
  const searchPrev = () => stepSearch('prev');

  function clearGlobalSearch(): void {
    globalSearchQuery.value = '';
    globalSearchTrigger.value += 1;
  }

  function exportRepoState(): TerminalRepoState {
    return {
      tabs: [],
      layoutMode: layoutMode.value,
      splitDirection: splitDirection.value,
      mainTerminalSide: mainTerminalSide.value,
    };
  }

  // The saved layout of a repository is kept but not applied: the layout is the page's, not the repository's.
  function importRepoState(_state: unknown, _environmentId?: string): void {}

  function setToken(token: string, expiresIn: number): void {
    terminalToken.value = token;
    tokenExpiry.value = Date.now() + expiresIn * 1000;
    saveToken({ token, expiry: tokenExpiry.value });
  }

  function hasValidToken(): boolean {
    return terminalToken.value !== null && terminalToken.value !== '' && isTokenFresh(tokenExpiry.value);
  }

  const discovery = createSessionDiscovery({ sessions, tiledSessionIds });
  const tools = createToolState({ availableTools, enabledTools, detectingTools, toolDetectionError });

  return {
    sessions,
    activeSessionId,
    settings,
    isInitialized,
    terminalToken,
    tokenExpiry,
    tiledSessionIds,
    splitDirection,
    layoutMode,
    mainTerminalSide,
    availableTools,
    enabledTools,
    detectingTools,
    toolDetectionError,
    globalSearchQuery,
    globalSearchTrigger,
    globalSearchDirection,
    activeSession,
    maxTerminals,
    tiledSessions,
    tiledCount,
    visibleCount,
    canAddTiledTerminal,
    init,
    createSession,
    updateSessionState,
    updateSessionTmuxId,
    updateSessionClientCount,
    setActiveSession,
    renameSession,
    clearInitialCommand,
    removeSession,
    addTiledTerminal,
    removeTiledTerminal,
    toggleSplitDirection,
    toggleLayoutMode,
    toggleMainTerminalSide,
    updateSettings,
    resetSettings,
    setGlobalSearch,
    searchNext,
    searchPrev,
    clearGlobalSearch,
    exportRepoState,
    importRepoState,
    setToken,
    hasValidToken,
    discoverTmuxSessions: discovery.discoverTmuxSessions,
    startDiscoveryPolling: discovery.startDiscoveryPolling,
    stopDiscoveryPolling: discovery.stopDiscoveryPolling,
    ...tools,
  };
});
