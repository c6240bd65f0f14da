// Typed accessors of the user's preferences.
import { getSettingOr, setSetting, SETTINGS_KEYS } from './settings';
import type { RecentRepository } from './records';

export type Theme = 'system' | 'light' | 'dark' | string;

const DEFAULT_EDITOR_FONT_SIZE = 14;

function preference<T>(key: string, fallback: T) {
  return {
    get: () => getSettingOr<T>(key, fallback),
    set: (value: T) => setSetting(key, value),
  };
}

const theme = preference<Theme>(SETTINGS_KEYS.THEME, 'system');
// The General page and the Editor page show one font size: the code editor's. A size kept only under
// the older key of the General page is read when the editor's key holds none.
const editorFontSize = {
  async get(): Promise<number> {
    const [current, older] = await Promise.all([
      getSettingOr<unknown>(SETTINGS_KEYS.CODE_FONT_SIZE, null),
      getSettingOr<unknown>(SETTINGS_KEYS.EDITOR_FONT_SIZE, null),
    ]);
    const size = [current, older].find((v): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0);
    return size ?? DEFAULT_EDITOR_FONT_SIZE;
  },
  set: (value: number) => setSetting(SETTINGS_KEYS.CODE_FONT_SIZE, value),
};
const editorAutoSave = preference<boolean>(SETTINGS_KEYS.EDITOR_AUTO_SAVE, true);
const telemetryEnabled = preference<boolean>(SETTINGS_KEYS.TELEMETRY_ENABLED, false);
const recentReposEnabled = preference<boolean>(SETTINGS_KEYS.RECENT_REPOS_ENABLED, true);
const recentReposCount = preference<number>(SETTINGS_KEYS.RECENT_REPOS_COUNT, 5);
const recentReposList = preference<RecentRepository[]>(SETTINGS_KEYS.RECENT_REPOS_LIST, []);

export const getTheme = theme.get;
export const setTheme = theme.set;
export const getEditorFontSize = editorFontSize.get;
export const setEditorFontSize = editorFontSize.set;
export const getEditorAutoSave = editorAutoSave.get;
export const setEditorAutoSave = editorAutoSave.set;
export const getTelemetryEnabled = telemetryEnabled.get;
export const setTelemetryEnabled = telemetryEnabled.set;
export const getRecentReposEnabled = recentReposEnabled.get;
export const setRecentReposEnabled = recentReposEnabled.set;
export const getRecentReposCount = recentReposCount.get;
export const setRecentReposCount = recentReposCount.set;
export const getRecentReposList = recentReposList.get;
export const setRecentReposList = recentReposList.set;

// Puts the repository first (once) with a fresh access time and keeps the configured number.
export async function addRecentRepo(repository: Omit<RecentRepository, 'accessedAt'> & { accessedAt?: string }) {
  const [count, list] = await Promise.all([getRecentReposCount(), getRecentReposList()]);
  const others = (Array.isArray(list) ? list : []).filter((entry) => entry.path !== repository.path);
  const entry: RecentRepository = { ...repository, accessedAt: new Date().toISOString() };
  await setRecentReposList([entry, ...others].slice(0, count));
}
