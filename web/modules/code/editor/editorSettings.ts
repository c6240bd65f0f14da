// The Editor page's settings: what every code editor starts with. One copy for the page, read from the
// settings table whenever a settings page or the editing pane is shown, and changed by the settings
// pages, which write each change at once.
import { defineStore } from 'pinia';
import { reactive } from 'vue';
import { getEditorFontSize, getSetting, SETTINGS_KEYS } from '../../../services';
import { queueSettingWrite } from '../settingsWrites';
import { DEFAULT_FONT_SIZE } from './fontSize';

export interface EditorSettings {
  fontSize: number;
  tabSize: number;
  wordWrap: boolean;
  lineNumbers: boolean;
  minimap: boolean;
}

export const FONT_SIZE_MIN = 10;
export const FONT_SIZE_MAX = 24;
export const TAB_SIZES: readonly number[] = [2, 4, 8];

export const EDITOR_SETTING_DEFAULTS: Readonly<EditorSettings> = Object.freeze({
  fontSize: DEFAULT_FONT_SIZE,
  tabSize: 2,
  wordWrap: false,
  lineNumbers: true,
  minimap: false,
});

const KEYS: Record<keyof EditorSettings, string> = {
  fontSize: SETTINGS_KEYS.CODE_FONT_SIZE,
  tabSize: SETTINGS_KEYS.CODE_TAB_SIZE,
  wordWrap: SETTINGS_KEYS.CODE_WORD_WRAP,
  lineNumbers: SETTINGS_KEYS.CODE_LINE_NUMBERS,
  minimap: SETTINGS_KEYS.CODE_MINIMAP,
};

// A stored value of another kind (null included), or out of range, counts as absent.
const flagOr = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);

export function fontSizeOf(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return EDITOR_SETTING_DEFAULTS.fontSize;
  return Math.min(FONT_SIZE_MAX, Math.max(FONT_SIZE_MIN, Math.round(value)));
}

export function tabSizeOf(value: unknown): number {
  return typeof value === 'number' && TAB_SIZES.includes(value) ? value : EDITOR_SETTING_DEFAULTS.tabSize;
}

export const useEditorSettingsStore = defineStore('code-editor-settings', () => {
  const settings = reactive<EditorSettings>({ ...EDITOR_SETTING_DEFAULTS });

  /** Reads the stored values; a failed read keeps the ones held. */
  async function load(): Promise<void> {
    try {
      const [fontSize, tabSize, wordWrap, lineNumbers, minimap] = await Promise.all([
        getEditorFontSize(),
        getSetting(KEYS.tabSize),
        getSetting(KEYS.wordWrap),
        getSetting(KEYS.lineNumbers),
        getSetting(KEYS.minimap),
      ]);
      Object.assign(settings, {
        fontSize: fontSizeOf(fontSize),
        tabSize: tabSizeOf(tabSize),
        wordWrap: flagOr(wordWrap, EDITOR_SETTING_DEFAULTS.wordWrap),
        lineNumbers: flagOr(lineNumbers, EDITOR_SETTING_DEFAULTS.lineNumbers),
        minimap: flagOr(minimap, EDITOR_SETTING_DEFAULTS.minimap),
      });
    } catch (err) {
      console.warn('[CodeSettings] Failed to load settings:', err);
    }
  }

  /** Takes a new value at once and writes it; the promise tells how the write went. */
  function set<K extends keyof EditorSettings>(key: K, value: EditorSettings[K]): Promise<void> {
    settings[key] = value;
    return queueSettingWrite(KEYS[key], value);
  }

  return { settings, load, set };
});
