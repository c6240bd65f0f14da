// What the top bar's operations share: the stores they use and the bar's own state.
import { reactive } from 'vue';
import { useAccountsStore, useQuorvelAuthStore, type LocalRepositoryRecord, type RecentRepository } from '../../services';
import type { GitBatchStatus } from '../../services';
import { useGlobalStore } from '../../app/stores/global';
import { useRepositoriesStore } from '../stores/repositories';
import { useEnvironmentsStore } from '../stores/environments';

export type RepoGitStatus = GitBatchStatus;

export interface TopBarState {
  // Imported folders without a remote, newest access first.
  localFolders: LocalRepositoryRecord[];
  // How many fills of the repository list by the bar itself are running.
  repositoryLoads: number;
  // Project id → status, for git repositories only; replaced by each answer.
  gitStatuses: Record<string, RepoGitStatus>;
  loadingStatuses: boolean;
  connecting: boolean;
  signInVisible: boolean;
  cloningVisible: boolean;
  cloningName: string;
  recentRepos: RecentRepository[];
  recentEnabled: boolean;
  syncing: boolean;
  switchingBranch: boolean;
}

export function createTopBarState(): TopBarState {
  return reactive({
    localFolders: [],
    repositoryLoads: 0,
    gitStatuses: {},
    loadingStatuses: false,
    connecting: false,
    signInVisible: false,
    cloningVisible: false,
    cloningName: '',
    recentRepos: [],
    recentEnabled: true,
    syncing: false,
    switchingBranch: false,
  });
}

export interface TopBarContext {
  state: TopBarState;
  global: ReturnType<typeof useGlobalStore>;
  accounts: ReturnType<typeof useAccountsStore>;
  repositories: ReturnType<typeof useRepositoriesStore>;
  environments: ReturnType<typeof useEnvironmentsStore>;
  auth: ReturnType<typeof useQuorvelAuthStore>;
}

export function createTopBarContext(state: TopBarState = createTopBarState()): TopBarContext {
  return {
    state,
    global: useGlobalStore(),
    accounts: useAccountsStore(),
    repositories: useRepositoriesStore(),
    environments: useEnvironmentsStore(),
    auth: useQuorvelAuthStore(),
  };
}

export const TAG = '[TopBar]';
