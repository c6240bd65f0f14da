import { defineStore } from 'pinia';
import { computed, reactive, ref, watch } from 'vue';
import {
  getAllSettings,
  getRepoKey,
  loadRepoModuleState,
  saveRepoModuleState,
  setSetting,
  setSettings,
  SETTINGS_KEYS,
} from '../../services';
import { activeModuleId, activeOverlays, modulesInRegistrationOrder } from '../../modules/host/moduleRegistry';
import type { ModuleRepoState, RepoStateTarget } from '../../modules/host/types';
import type { BranchEntry, ModuleUiState, OwnerEntry, ProjectEntry, RepositoryEntry } from './selectionTypes';

export type { BranchEntry, ModuleUiState, OwnerEntry, ProjectEntry, RepositoryEntry } from './selectionTypes';

export const ALL_OWNERS: Readonly<OwnerEntry> = Object.freeze({
  id: '__all_owners__',
  login: '__all__',
  name: 'All Owners',
  type: 'all',
});

export const LOCAL_OWNER: Readonly<OwnerEntry> = Object.freeze({
  id: '__local__',
  login: '__local__',
  name: 'Local',
  type: 'all',
});

export const DEFAULT_MODULE_UI_STATE: Readonly<ModuleUiState> = Object.freeze({
  leftPanelOpen: true,
  rightPanelOpen: true,
  rightPanelWidth: 320,
});

const DEBOUNCED_SAVE_MS = 5000;
const LEGACY_PREFIX = '~/Quorvel/';

const freshUiState = (): ModuleUiState => ({ ...DEFAULT_MODULE_UI_STATE });
const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export const useGlobalStore = defineStore('global', () => {
  // Selection context.
  const currentOwner = ref<OwnerEntry | null>(null);
  const availableOwners = ref<OwnerEntry[]>([]);
  const currentProject = ref<ProjectEntry | null>(null);
  const availableProjects = ref<ProjectEntry[]>([]);
  const currentRepository = ref<RepositoryEntry | null>(null);
  const availableRepositories = ref<RepositoryEntry[]>([]);
  const currentBranch = ref<BranchEntry | null>(null);
  const availableBranches = ref<BranchEntry[]>([]);

  // Layout state.
  const moduleUiStates = ref<Record<string, ModuleUiState>>({});
  const leftPanelOpen = ref(true);
  const rightPanelOpen = ref(true);
  const rightPanelWidth = ref(DEFAULT_MODULE_UI_STATE.rightPanelWidth);
  const leftPanelWidth = ref(300);
  const topBarCollapsed = ref(false);
  const connectionStatus = ref('disconnected');

  // Internal state.
  const currentModuleId = ref('');
  let initialised = false;
  let initRun: Promise<void> | null = null;
  const persisted = reactive({
    ownerId: null as string | null,
    projectId: null as string | null,
    repositoryPath: null as string | null,
    branchName: null as string | null,
  });
  let debounceTimer: ReturnType<typeof setTimeout> | null = null;
  // Repository switches run one after another, so each saves the state of the repository it leaves.
  let switchChain: Promise<unknown> = Promise.resolve();

  const isAuthenticated = computed(() => currentOwner.value !== null);
  const isAllOwners = computed(() => currentOwner.value?.id === ALL_OWNERS.id);
  const isLocalOwner = computed(() => currentOwner.value?.id === LOCAL_OWNER.id);
  const hasRepository = computed(() => currentRepository.value?.isGitRepo === true);
  const canFetch = computed(
    () => hasRepository.value && currentRepository.value !== null && 'remoteUrl' in currentRepository.value,
  );
  const canPublish = computed(() => hasRepository.value && !currentRepository.value?.remoteUrl);
  const _persistedOwnerId = computed(() => persisted.ownerId);
  const _persistedRepositoryPath = computed(() => persisted.repositoryPath);

  /** The module whose panel state is on display: the first open overlay, else the current module. */
  function uiModuleId(): string {
    const [firstOverlay] = activeOverlays.value;
    return firstOverlay ?? currentModuleId.value;
  }

  function ensureUiState(moduleId: string): ModuleUiState | undefined {
    if (!moduleId) return undefined;
    if (!moduleUiStates.value[moduleId]) {
      console.log('[GlobalStore] Creating default UI state for module:', moduleId);
      moduleUiStates.value[moduleId] = freshUiState();
    }
    return moduleUiStates.value[moduleId];
  }

  function applyToDisplay(state: ModuleUiState): void {
    leftPanelOpen.value = state.leftPanelOpen;
    rightPanelOpen.value = state.rightPanelOpen;
    rightPanelWidth.value = state.rightPanelWidth;
  }

  function loadModuleUiState(moduleId: string): void {
    const state = ensureUiState(moduleId);
    if (!state) return;
    console.log('[GlobalStore] Loading UI state for module:', moduleId, JSON.stringify(state));
    applyToDisplay(state);
  }

  async function writeUiStates(kind: 'immediate' | 'debounced'): Promise<void> {
    const text = JSON.stringify(moduleUiStates.value);
    console.log(`[GlobalStore] Saving module UI state (${kind}):`, text);
    try {
      await setSetting(SETTINGS_KEYS.MODULE_UI_STATES, JSON.parse(text));
    } catch (error) {
      console.error('[GlobalStore] Failed to save module UI state:', error);
    }
  }

  function cancelDebouncedSave(): void {
    if (debounceTimer !== null) clearTimeout(debounceTimer);
    debounceTimer = null;
  }

  function saveUiStatesNow(): void {
    if (!initialised) return;
    cancelDebouncedSave();
    void writeUiStates('immediate');
  }

  function saveUiStatesDebounced(): void {
    if (!initialised) return;
    cancelDebouncedSave();
    debounceTimer = setTimeout(() => {
      debounceTimer = null;
      void writeUiStates('debounced');
    }, DEBOUNCED_SAVE_MS);
  }

  async function persistSelection(): Promise<void> {
    if (!initialised) return;
    try {
      await setSettings({
        [SETTINGS_KEYS.CURRENT_OWNER_ID]: currentOwner.value?.id ?? null,
        [SETTINGS_KEYS.CURRENT_PROJECT_ID]: currentProject.value?.id ?? null,
        [SETTINGS_KEYS.CURRENT_REPOSITORY_PATH]: currentRepository.value?.path ?? null,
        [SETTINGS_KEYS.CURRENT_BRANCH_NAME]: currentBranch.value?.name ?? null,
        [SETTINGS_KEYS.TOP_BAR_COLLAPSED]: topBarCollapsed.value,
        [SETTINGS_KEYS.MODULE_UI_STATES]: JSON.parse(JSON.stringify(moduleUiStates.value)),
      });
    } catch (error) {
      console.error('[GlobalStore] Failed to save persisted state:', error);
    }
  }

  async function loadPersistedState(): Promise<void> {
    try {
      const all = await getAllSettings();
      const text = (key: string) => (typeof all[key] === 'string' ? (all[key] as string) : null);
      persisted.ownerId = text(SETTINGS_KEYS.CURRENT_OWNER_ID);
      persisted.projectId = text(SETTINGS_KEYS.CURRENT_PROJECT_ID);
      persisted.repositoryPath = text(SETTINGS_KEYS.CURRENT_REPOSITORY_PATH);
      persisted.branchName = text(SETTINGS_KEYS.CURRENT_BRANCH_NAME);
      topBarCollapsed.value = all[SETTINGS_KEYS.TOP_BAR_COLLAPSED] === true;

      const saved = all[SETTINGS_KEYS.MODULE_UI_STATES];
      const legacyKeys = [SETTINGS_KEYS.LEFT_PANEL_OPEN, SETTINGS_KEYS.RIGHT_PANEL_OPEN, SETTINGS_KEYS.RIGHT_PANEL_WIDTH];
      if (isRecord(saved)) {
        console.log('[GlobalStore] Loading saved module UI states:', JSON.stringify(saved));
        moduleUiStates.value = saved as Record<string, ModuleUiState>;
      } else if (legacyKeys.some((key) => key in all)) {
        // Older pages kept one panel state for the code module; the next save writes moduleUiStates.
        const pick = <T>(key: string, fallback: T): T => (key in all ? (all[key] as T) : fallback);
        moduleUiStates.value.code = {
          leftPanelOpen: pick(SETTINGS_KEYS.LEFT_PANEL_OPEN, DEFAULT_MODULE_UI_STATE.leftPanelOpen),
          rightPanelOpen: pick(SETTINGS_KEYS.RIGHT_PANEL_OPEN, DEFAULT_MODULE_UI_STATE.rightPanelOpen),
          rightPanelWidth: pick(SETTINGS_KEYS.RIGHT_PANEL_WIDTH, DEFAULT_MODULE_UI_STATE.rightPanelWidth),
        };
      }

      const uiModule = uiModuleId();
      const state = uiModule ? moduleUiStates.value[uiModule] : undefined;
      if (state) {
        console.log('[GlobalStore] Applying saved state to display refs for module:', uiModule);
        applyToDisplay(state);
      }
    } catch (error) {
      console.error('[GlobalStore] Failed to load from SQLite:', error);
    }
  }

  function init(): Promise<void> {
    initRun ??= loadPersistedState().then(() => {
      initialised = true;
    });
    return initRun;
  }

  // The modules that keep state per repository, in registration order (code, terminal, browser).
  function repoStateModules(): { id: string; repoState: ModuleRepoState }[] {
    return modulesInRegistrationOrder().flatMap(({ id, repoState }) => (repoState ? [{ id, repoState }] : []));
  }

  const withUnsavedChanges = () => repoStateModules().filter((m) => m.repoState.hasUnsavedChanges?.());

  // Leaving the repository for `next` empties the code module's tabs unless it is the same one.
  function leavesTabs(next: RepositoryEntry | null): boolean {
    const leaving = currentRepository.value;
    if (!leaving) return false;
    return !next || next.path !== leaving.path || (next.environmentId ?? null) !== (leaving.environmentId ?? null);
  }

  /**
   * Settles the modules' unsaved edits with the user before their tabs go. False when the user
   * chose "Cancel" or a save failed: the repository stays, and the edits stay in their tabs.
   */
  async function settleBeforeLeaving(next: RepositoryEntry | null): Promise<boolean> {
    const pending = withUnsavedChanges();
    if (!leavesTabs(next) || pending.length === 0) return true;
    for (const { repoState } of pending) {
      if ((await repoState.settleUnsavedChanges?.()) === false) {
        console.log('[GlobalStore] Stayed on the repository: unsaved changes kept');
        return false;
      }
    }
    return true;
  }

  function applyOwner(owner: OwnerEntry | null): void {
    currentOwner.value = owner;
    currentProject.value = null;
    availableProjects.value = [];
    currentRepository.value = null;
    availableRepositories.value = [];
    currentBranch.value = null;
    availableBranches.value = [];
    void persistSelection();
  }

  /**
   * Choosing an owner leaves the repository. Without unsaved edits that happens at once; with some, once
   * the user has settled them. Resolves false when the owner stays.
   */
  function setOwner(owner: OwnerEntry | null): Promise<boolean> {
    if (!leavesTabs(null) || withUnsavedChanges().length === 0) {
      applyOwner(owner);
      return Promise.resolve(true);
    }
    return settleBeforeLeaving(null).then((settled) => {
      if (settled) applyOwner(owner);
      return settled;
    });
  }

  function setProject(project: ProjectEntry | null): void {
    currentProject.value = project;
    void persistSelection();
  }

  // A branch set by the page supersedes the one kept from the last run.
  function setBranch(branch: BranchEntry | null): void {
    currentBranch.value = branch;
    persisted.branchName = null;
    void persistSelection();
  }

  function toggleTopBar(): void {
    topBarCollapsed.value = !topBarCollapsed.value;
    void persistSelection();
  }

  async function switchRepository(next: RepositoryEntry | null): Promise<boolean> {
    if (!(await settleBeforeLeaving(next))) return false;
    const modules = repoStateModules();

    const leaving = currentRepository.value;
    const leavingKey = leaving ? getRepoKey(leaving) : null;
    if (leavingKey) {
      try {
        await Promise.all(modules.map((m) => saveRepoModuleState(leavingKey, m.id, m.repoState.exportState())));
        console.log('[GlobalStore] Saved repo state for:', leavingKey);
      } catch (error) {
        console.error('[GlobalStore] Failed to save repo state:', error);
      }
    }

    currentRepository.value = next;
    currentBranch.value = null;
    availableBranches.value = [];

    if (next === null) {
      for (const m of modules) await m.repoState.importState(null, {});
    } else {
      const key = getRepoKey(next);
      if (key) {
        try {
          const saved = await Promise.all(modules.map((m) => loadRepoModuleState(key, m.id)));
          const target: RepoStateTarget = { environmentId: next.environmentId, projectId: currentProject.value?.id };
          for (const [i, m] of modules.entries()) await m.repoState.importState(saved[i] ?? null, target);
          console.log('[GlobalStore] Loaded repo state for:', key);
        } catch (error) {
          console.error('[GlobalStore] Failed to load repo state:', error);
        }
      }
    }

    await persistSelection();
    return true;
  }

  /** The repository switch; resolves false when the user kept the repository (and its unsaved edits). */
  function setRepository(repository: RepositoryEntry | null): Promise<boolean> {
    const run = switchChain.then(() => switchRepository(repository));
    switchChain = run.catch(() => undefined);
    return run;
  }

  // The current repository gained a remote (a publish): no switch, so the modules keep their state.
  async function setRepositoryRemoteUrl(remoteUrl: string): Promise<void> {
    if (!currentRepository.value) return;
    currentRepository.value.remoteUrl = remoteUrl;
    await persistSelection();
  }

  function setDrawerOpen(side: 'left' | 'right', open: boolean): void {
    const uiModule = uiModuleId();
    const flag = side === 'left' ? 'leftPanelOpen' : 'rightPanelOpen';
    console.log(`[GlobalStore] set${side === 'left' ? 'Left' : 'Right'}DrawerOpen:`, open, 'for module:', uiModule);
    (side === 'left' ? leftPanelOpen : rightPanelOpen).value = open;
    const state = ensureUiState(uiModule);
    if (!state) return;
    state[flag] = open;
    saveUiStatesNow();
  }

  const setLeftDrawerOpen = (open: boolean) => setDrawerOpen('left', open);
  const setRightDrawerOpen = (open: boolean) => setDrawerOpen('right', open);
  const toggleLeftPanel = () => setLeftDrawerOpen(!leftPanelOpen.value);
  const toggleRightPanel = () => setRightDrawerOpen(!rightPanelOpen.value);

  function setRightDrawerWidth(width: number): void {
    rightPanelWidth.value = width;
    const state = ensureUiState(uiModuleId());
    if (!state) return;
    state.rightPanelWidth = width;
    saveUiStatesDebounced();
  }

  function setModuleContextTab(moduleId: string, tab: string): void {
    console.log('[GlobalStore] setModuleContextTab:', moduleId, tab);
    moduleUiStates.value[moduleId] ??= freshUiState();
    moduleUiStates.value[moduleId].contextTab = tab;
    saveUiStatesDebounced();
  }

  // Restoring the persisted selection as the lists fill. A restored value is set directly.
  watch(
    availableOwners,
    (owners) => {
      console.log(
        '[GlobalStore] availableOwners changed:',
        owners.length,
        'persistedOwnerId:',
        persisted.ownerId,
        'currentOwner:',
        currentOwner.value?.id,
      );
      if (!persisted.ownerId || currentOwner.value || owners.length === 0) return;
      if (persisted.ownerId === ALL_OWNERS.id) {
        console.log('[GlobalStore] Restoring persisted owner: All Owners');
        currentOwner.value = { ...ALL_OWNERS };
        persisted.ownerId = null;
        return;
      }
      const match = owners.find((o) => o.id === persisted.ownerId);
      if (match) {
        console.log('[GlobalStore] Restoring persisted owner:', match.name);
        currentOwner.value = match;
        persisted.ownerId = null;
      } else {
        console.log('[GlobalStore] Persisted owner not found in available owners');
      }
    },
    { immediate: true, deep: true },
  );

  watch(
    availableProjects,
    (projects) => {
      console.log(
        '[GlobalStore] availableProjects changed:',
        projects.length,
        'persistedProjectId:',
        persisted.projectId,
        'currentProject:',
        currentProject.value?.name,
      );
      if (!persisted.projectId || currentProject.value || projects.length === 0) return;
      const match = projects.find((p) => p.id === persisted.projectId);
      if (match) {
        console.log('[GlobalStore] Restoring persisted project:', match.name);
        currentProject.value = match;
        persisted.projectId = null;
      } else {
        console.log(
          '[GlobalStore] Persisted project not found. Looking for:',
          persisted.projectId,
          'Available IDs:',
          projects.map((p) => p.id),
        );
      }
    },
    { immediate: true, deep: true },
  );

  watch(
    availableRepositories,
    (repositories) => {
      console.log(
        '[GlobalStore] availableRepositories changed:',
        repositories.length,
        'persistedPath:',
        persisted.repositoryPath,
        'currentRepo:',
        currentRepository.value?.name,
      );
      const path = persisted.repositoryPath;
      if (!path || currentRepository.value || repositories.length === 0) return;
      let match = repositories.find((r) => r.path === path);
      if (!match && path.startsWith(LEGACY_PREFIX)) {
        const name = path.slice(LEGACY_PREFIX.length);
        match = repositories.find((r) => r.name === name);
        if (match) console.log('[GlobalStore] Found repo by name (backwards compat):', name);
      }
      if (match) {
        console.log('[GlobalStore] Restoring persisted repository:', match.name);
        currentRepository.value = match;
        persisted.repositoryPath = null;
      } else {
        console.log(
          '[GlobalStore] Persisted repo not found. Looking for:',
          path,
          'Available paths:',
          repositories.map((r) => r.path),
        );
      }
    },
    { immediate: true, deep: true },
  );

  watch(
    availableBranches,
    (branches) => {
      if (!persisted.branchName || currentBranch.value || branches.length === 0) return;
      const match = branches.find((b) => b.name === persisted.branchName);
      if (!match) return;
      console.log('[GlobalStore] Restoring persisted branch:', match.name);
      currentBranch.value = match;
      persisted.branchName = null;
    },
    { immediate: true, deep: true },
  );

  // Following the module registry.
  watch(
    activeModuleId,
    (id, previous) => {
      console.log('[GlobalStore] Module changed:', previous, '->', id);
      currentModuleId.value = id;
      const [firstOverlay] = activeOverlays.value;
      if (firstOverlay) {
        console.log('[GlobalStore] Skipping module UI load - overlay is open:', firstOverlay);
      } else if (id) {
        loadModuleUiState(id);
      }
    },
    { immediate: true },
  );

  watch(
    activeOverlays,
    (ids, previous) => {
      console.log('[GlobalStore] activeOverlays watcher fired:', [...ids], 'prev:', previous ? [...previous] : []);
      const before = previous ?? new Set<string>();
      for (const id of ids) {
        if (!before.has(id)) {
          console.log('[GlobalStore] Overlay opened:', id);
          loadModuleUiState(id);
        }
      }
      for (const id of before) {
        if (!ids.has(id)) {
          console.log('[GlobalStore] Overlay closed:', id);
          if (currentModuleId.value) loadModuleUiState(currentModuleId.value);
        }
      }
    },
    { immediate: true },
  );

  return {
    currentOwner,
    availableOwners,
    currentProject,
    availableProjects,
    currentRepository,
    availableRepositories,
    currentBranch,
    availableBranches,
    moduleUiStates,
    leftPanelOpen,
    rightPanelOpen,
    rightPanelWidth,
    leftPanelWidth,
    topBarCollapsed,
    connectionStatus,
    isAuthenticated,
    isAllOwners,
    isLocalOwner,
    hasRepository,
    canFetch,
    canPublish,
    _persistedOwnerId,
    _persistedRepositoryPath,
    init,
    setOwner,
    setProject,
    setRepository,
    setRepositoryRemoteUrl,
    setBranch,
    toggleTopBar,
    setLeftDrawerOpen,
    setRightDrawerOpen,
    toggleLeftPanel,
    toggleRightPanel,
    setRightDrawerWidth,
    setModuleContextTab,
  };
});
