// Records of the service's database tables, their columns in order, and their mappings.
import { fromRow, toParams, type ColumnSpec, type Row } from './rowMapping';

export type GitProvider = 'github' | 'gitea';

export interface GitCredential {
  id: string;
  provider: GitProvider;
  providerUserId: string;
  providerUsername: string;
  providerDisplayName?: string;
  providerEmail?: string;
  providerAvatarUrl?: string;
  providerAccountType: 'user' | 'organization';
  accessToken: string;
  refreshToken?: string;
  tokenExpiresAt?: Date;
  scopes?: string[];
  giteaInstanceUrl?: string;
  createdAt: Date;
  updatedAt: Date;
  lastUsedAt?: Date;
}

export const GIT_CREDENTIAL_COLUMNS: readonly ColumnSpec[] = [
  ['id', 'value'],
  ['provider', 'value'],
  ['provider_user_id', 'value'],
  ['provider_username', 'value'],
  ['provider_display_name', 'optText'],
  ['provider_email', 'optText'],
  ['provider_avatar_url', 'optText'],
  ['provider_account_type', 'value'],
  ['access_token', 'value'],
  ['refresh_token', 'optText'],
  ['token_expires_at', 'optTime'],
  ['scopes', 'optJson'],
  ['gitea_instance_url', 'optText'],
  ['created_at', 'time'],
  ['updated_at', 'time'],
  ['last_used_at', 'optTime'],
];

export interface PluginRecord {
  id: string;
  name: string;
  displayName?: string;
  description?: string;
  version: string;
  source: string;
  sourceUrl?: string;
  sourceRef?: string;
  localPath?: string;
  containerId?: string;
  enabled: boolean;
  sandboxed: boolean;
  author?: string;
  homepage?: string;
  license?: string;
  keywords?: string[];
  permissions?: unknown;
  settings?: Record<string, unknown>;
  installedAt: Date;
  updatedAt: Date;
  lastEnabledAt?: Date;
}

export const PLUGIN_COLUMNS: readonly ColumnSpec[] = [
  ['id', 'value'],
  ['name', 'value'],
  ['display_name', 'optText'],
  ['description', 'optText'],
  ['version', 'value'],
  ['source', 'value'],
  ['source_url', 'optText'],
  ['source_ref', 'optText'],
  ['local_path', 'optText'],
  ['container_id', 'optText'],
  ['enabled', 'bool'],
  ['sandboxed', 'bool'],
  ['author', 'optText'],
  ['homepage', 'optText'],
  ['license', 'optText'],
  ['keywords', 'optJson'],
  ['permissions', 'optJson'],
  ['settings', 'optJson'],
  ['installed_at', 'time'],
  ['updated_at', 'time'],
  ['last_enabled_at', 'optTime'],
];

export interface CachedProject {
  id: string;
  nodeId: string;
  number: number;
  title: string;
  description?: string;
  orgLogin: string;
  ownerType: 'User' | 'Organization';
  public: boolean;
  state: 'OPEN' | 'CLOSED';
  isTemplate: boolean;
  createdAt: Date;
  updatedAt: Date;
  closedAt?: Date;
  syncedAt: Date;
}

export const PROJECT_COLUMNS: readonly ColumnSpec[] = [
  ['id', 'value'],
  ['node_id', 'value'],
  ['number', 'value'],
  ['title', 'value'],
  ['description', 'optText'],
  ['org_login', 'value'],
  ['owner_type', 'value'],
  ['public', 'bool'],
  ['state', 'value'],
  ['is_template', 'bool'],
  ['created_at', 'time'],
  ['updated_at', 'time'],
  ['closed_at', 'optTime'],
  ['synced_at', 'time'],
];

export interface CachedRepository {
  id: string | number;
  nodeId: string;
  name: string;
  fullName: string;
  ownerLogin: string;
  ownerAvatarUrl?: string;
  ownerType: string;
  private: boolean;
  fork: boolean;
  description?: string;
  cloneUrl: string;
  sshUrl: string;
  htmlUrl: string;
  defaultBranch: string;
  language?: string;
  stargazersCount?: number;
  forksCount?: number;
  openIssuesCount?: number;
  archived: boolean;
  disabled: boolean;
  pushedAt?: Date;
  createdAt: Date;
  updatedAt: Date;
  syncedAt: Date;
  isShared: boolean;
}

export const REPOSITORY_COLUMNS: readonly ColumnSpec[] = [
  ['id', 'value'],
  ['node_id', 'value'],
  ['name', 'value'],
  ['full_name', 'value'],
  ['owner_login', 'value'],
  ['owner_avatar_url', 'optText'],
  ['owner_type', 'value'],
  ['private', 'bool'],
  ['fork', 'bool'],
  ['description', 'optText'],
  ['clone_url', 'value'],
  ['ssh_url', 'value'],
  ['html_url', 'value'],
  ['default_branch', 'value'],
  ['language', 'optText'],
  ['stargazers_count', 'optCount'],
  ['forks_count', 'optCount'],
  ['open_issues_count', 'optCount'],
  ['archived', 'bool'],
  ['disabled', 'bool'],
  ['pushed_at', 'optTime'],
  ['created_at', 'time'],
  ['updated_at', 'time'],
  ['synced_at', 'time'],
  ['is_shared', 'bool'],
];

export interface EnvironmentOwner {
  login: string;
  avatarUrl?: string;
}

export interface EnvironmentRecord {
  id: string;
  workspaceId?: string;
  name: string;
  description?: string;
  containerId?: string;
  containerStatus: string;
  gitUrl?: string;
  gitBranch: string;
  repoFullName?: string;
  owner?: EnvironmentOwner;
  settings: Record<string, unknown>;
  error?: string;
  createdAt: Date;
  updatedAt: Date;
  lastAccessedAt?: Date;
}

// owner_login and owner_avatar_url together carry the `owner` field.
export const ENVIRONMENT_COLUMNS: readonly ColumnSpec[] = [
  ['id', 'value'],
  ['workspace_id', 'optText'],
  ['name', 'value'],
  ['description', 'optText'],
  ['container_id', 'optText'],
  ['container_status', 'value'],
  ['git_url', 'optText'],
  ['git_branch', 'value'],
  ['repo_full_name', 'optText'],
  ['owner_login', 'optText'],
  ['owner_avatar_url', 'optText'],
  ['settings', 'json'],
  ['error', 'optText'],
  ['created_at', 'time'],
  ['updated_at', 'time'],
  ['last_accessed_at', 'optTime'],
];

export interface LocalRepositoryRecord {
  id: string;
  name: string;
  path: string;
  isGitRepo: boolean;
  defaultBranch?: string;
  remoteUrl?: string;
  containerId?: string;
  addedAt: Date;
  lastAccessedAt: Date;
}

export const LOCAL_REPOSITORY_COLUMNS: readonly ColumnSpec[] = [
  ['id', 'value'],
  ['name', 'value'],
  ['path', 'value'],
  ['is_git_repo', 'bool'],
  ['default_branch', 'optText'],
  ['remote_url', 'optText'],
  ['container_id', 'optText'],
  ['added_at', 'time'],
  ['last_accessed_at', 'time'],
];

export interface RecentRepository {
  path: string;
  name: string;
  ownerId: string;
  ownerName: string;
  ownerAvatarUrl?: string;
  accessedAt: string;
}

export const credentialFromRow = (row: Row) => fromRow(row, GIT_CREDENTIAL_COLUMNS) as unknown as GitCredential;
export const credentialToParams = (record: GitCredential) => toParams(record, GIT_CREDENTIAL_COLUMNS);

export const pluginFromRow = (row: Row) => fromRow(row, PLUGIN_COLUMNS) as unknown as PluginRecord;
export const pluginToParams = (record: PluginRecord) => toParams(record, PLUGIN_COLUMNS);

export const projectFromRow = (row: Row) => fromRow(row, PROJECT_COLUMNS) as unknown as CachedProject;
export const projectToParams = (record: CachedProject) => toParams(record, PROJECT_COLUMNS);

export const repositoryFromRow = (row: Row) => fromRow(row, REPOSITORY_COLUMNS) as unknown as CachedRepository;
export const repositoryToParams = (record: CachedRepository) => toParams(record, REPOSITORY_COLUMNS);

export const localRepositoryFromRow = (row: Row) => fromRow(row, LOCAL_REPOSITORY_COLUMNS) as unknown as LocalRepositoryRecord;
export const localRepositoryToParams = (record: LocalRepositoryRecord) => toParams(record, LOCAL_REPOSITORY_COLUMNS);

export function environmentFromRow(row: Row): EnvironmentRecord {
  const { ownerLogin, ownerAvatarUrl, settings, ...rest } = fromRow(row, ENVIRONMENT_COLUMNS);
  const record = rest as unknown as EnvironmentRecord;
  record.settings = settings && typeof settings === 'object' ? (settings as Record<string, unknown>) : {};
  if (typeof ownerLogin === 'string') {
    record.owner = ownerAvatarUrl ? { login: ownerLogin, avatarUrl: ownerAvatarUrl as string } : { login: ownerLogin };
  }
  return record;
}

export function environmentToParams(record: EnvironmentRecord): unknown[] {
  const flat = {
    ...record,
    ownerLogin: record.owner?.login,
    ownerAvatarUrl: record.owner?.avatarUrl,
    settings: record.settings ?? {},
  };
  return toParams(flat, ENVIRONMENT_COLUMNS);
}

/** A linked GitHub account: a user or an organisation, with the token the page acts with. */
export interface Account {
  id: string;
  login: string;
  name: string;
  email?: string;
  avatarUrl?: string;
  type: 'user' | 'organization';
  token: string;
  endpoint: string;
}
