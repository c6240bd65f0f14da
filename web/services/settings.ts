// The settings table: JSON values by key.
import { toRaw } from 'vue';
import { dbExecute, dbQuery, dbQueryOne, dbTransaction } from './database';

export const SETTINGS_KEYS = {
  CURRENT_OWNER_ID: 'currentOwnerId',
  CURRENT_PROJECT_ID: 'currentProjectId',
  CURRENT_REPOSITORY_PATH: 'currentRepositoryPath',
  CURRENT_BRANCH_NAME: 'currentBranchName',
  TOP_BAR_COLLAPSED: 'topBarCollapsed',
  MODULE_UI_STATES: 'moduleUiStates',
  LEFT_PANEL_OPEN: 'leftPanelOpen',
  RIGHT_PANEL_OPEN: 'rightPanelOpen',
  RIGHT_PANEL_WIDTH: 'rightPanelWidth',
  THEME: 'theme',
  EDITOR_FONT_SIZE: 'editorFontSize',
  EDITOR_AUTO_SAVE: 'editorAutoSave',
  TELEMETRY_ENABLED: 'telemetryEnabled',
  RECENT_REPOS_ENABLED: 'recentReposEnabled',
  RECENT_REPOS_COUNT: 'recentReposCount',
  RECENT_REPOS_LIST: 'recentReposList',
  QUORVEL_ACCESS_TOKEN: 'quorvel.accessToken',
  QUORVEL_USER: 'quorvel.user',
  QUORVEL_EXPIRES_AT: 'quorvel.expiresAt',
  FEATURE_STATES: 'featureStates',
  SETTINGS_ACTIVE_PANEL: 'settingsActivePanel',
  CODE_SHOW_HIDDEN_FILES: 'code-showHiddenFiles',
  CODE_AUTO_SAVE: 'code-autoSave',
  CODE_AUTO_SAVE_DELAY: 'code-autoSaveDelay',
  CODE_FONT_SIZE: 'code-fontSize',
  CODE_TAB_SIZE: 'code-tabSize',
  CODE_WORD_WRAP: 'code-wordWrap',
  CODE_LINE_NUMBERS: 'code-lineNumbers',
  CODE_MINIMAP: 'code-minimap',
  TERMINAL_SETTINGS: 'terminal-settings',
  TERMINAL_ENABLED_TOOLS: 'terminal-enabled-tools',
} as const;

export type SettingsKey = (typeof SETTINGS_KEYS)[keyof typeof SETTINGS_KEYS];

export type CodeProjectSetting = 'open-files' | 'active-file' | 'expanded-dirs';

// "code-project:<projectId>:open-files" and its two siblings.
export function codeProjectKey(projectId: string, what: CodeProjectSetting): string {
  return `code-project:${projectId}:${what}`;
}

const SET_SQL = 'INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, ?)';

function parseValue(text: unknown): unknown {
  if (text === null || text === undefined) return null;
  if (typeof text !== 'string') return text;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

function valueText(value: unknown): string | null {
  return JSON.stringify(toRaw(value)) ?? null;
}

export async function getSetting<T = unknown>(key: string): Promise<T | undefined> {
  const row = await dbQueryOne<{ value: unknown }>('SELECT value FROM settings WHERE key = ?', [key]);
  if (!row) return undefined;
  return parseValue(row.value) as T;
}

/** The values of `keys` in their order, read in one query: undefined for a key that has no row. */
export async function getSettings(keys: readonly string[]): Promise<unknown[]> {
  if (keys.length === 0) return [];
  const marks = keys.map(() => '?').join(', ');
  const rows = await dbQuery<{ key: string; value: unknown }>(`SELECT key, value FROM settings WHERE key IN (${marks})`, [
    ...keys,
  ]);
  const values = new Map(rows.map((row) => [row.key, parseValue(row.value)]));
  return keys.map((key) => values.get(key));
}

export async function getSettingOr<T>(key: string, fallback: T): Promise<T> {
  const value = await getSetting<T>(key);
  return value === undefined ? fallback : value;
}

export async function setSetting(key: string, value: unknown): Promise<string> {
  await dbExecute(SET_SQL, [key, valueText(value), new Date().toISOString()]);
  return key;
}

export async function deleteSetting(key: string): Promise<void> {
  await dbExecute('DELETE FROM settings WHERE key = ?', [key]);
}

export async function getAllSettings(): Promise<Record<string, unknown>> {
  const rows = await dbQuery<{ key: string; value: unknown }>('SELECT key, value FROM settings');
  const all: Record<string, unknown> = {};
  for (const row of rows) all[row.key] = parseValue(row.value);
  return all;
}

// All entries in one transaction with one time stamp.
export async function setSettings(entries: Record<string, unknown>): Promise<void> {
  const keys = Object.keys(entries);
  if (keys.length === 0) return;
  const now = new Date().toISOString();
  await dbTransaction(keys.map((key) => ({ sql: SET_SQL, params: [key, valueText(entries[key]), now] })));
}

// Deletes several keys in one transaction.
export async function deleteSettings(keys: string[]): Promise<void> {
  if (keys.length === 0) return;
  await dbTransaction(keys.map((key) => ({ sql: 'DELETE FROM settings WHERE key = ?', params: [key] })));
}
