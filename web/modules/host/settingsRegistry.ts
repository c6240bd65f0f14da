import { computed, markRaw, ref, shallowRef, watch } from 'vue';
import { getSetting, setSetting, SETTINGS_KEYS } from '../../services';
import { getCurrentModule } from './moduleContext';
import type { GroupedSettingsEntry, SettingsPanel } from './types';
import { onModulePurge } from './lifecycle';

const DEFAULT_PANEL_ORDER = 100;
const DEFAULT_GROUP_ORDER = 100;

const panels = shallowRef<SettingsPanel[]>([]);
export const activeSettingsPanelId = ref<string | null>(null);
export const settingsOpen = ref(false);
let loaded = false;
let reading: Promise<void> | null = null;

const rankOf = (panel: SettingsPanel): number => (panel.group ? (panel.groupOrder ?? DEFAULT_GROUP_ORDER) : 0);
const orderOf = (panel: SettingsPanel): number => panel.order ?? DEFAULT_PANEL_ORDER;

// Synchronous, so that the value read by the load itself is not written back.
watch(
  activeSettingsPanelId,
  async (id) => {
    if (!loaded || !id) return;
    try {
      await setSetting(SETTINGS_KEYS.SETTINGS_ACTIVE_PANEL, id);
    } catch (error) {
      console.error('[SettingsRegistry] Failed to save panel selection:', error);
    }
  },
  { flush: 'sync' },
);

async function readActiveSettingsPanel(): Promise<void> {
  try {
    const stored = await getSetting(SETTINGS_KEYS.SETTINGS_ACTIVE_PANEL);
    if (typeof stored === 'string' && stored) activeSettingsPanelId.value = stored;
  } catch (error) {
    console.error('[SettingsRegistry] Failed to load persisted panel:', error);
  }
  loaded = true;
}

/** Reads the persisted selection once; callers while it is read wait for that read. */
export function loadActiveSettingsPanel(): Promise<void> {
  if (loaded) return Promise.resolve();
  reading ??= readActiveSettingsPanel().finally(() => {
    reading = null;
  });
  return reading;
}

export function registerSettingsPanel(panel: SettingsPanel): void {
  if (panels.value.some((p) => p.id === panel.id)) {
    console.warn(`[SettingsRegistry] Settings panel "${panel.id}" already registered`);
    return;
  }
  const record: SettingsPanel = {
    ...panel,
    component: markRaw(panel.component),
    moduleId: panel.moduleId ?? getCurrentModule() ?? undefined,
  };
  // Array.prototype.sort is stable: equal keys keep registration order.
  panels.value = [...panels.value, record].sort((a, b) => rankOf(a) - rankOf(b) || orderOf(a) - orderOf(b));
}

export function unregisterModuleSettingsPanels(moduleId: string): void {
  const removed = panels.value.filter((p) => p.moduleId === moduleId);
  if (removed.length === 0) return;
  panels.value = panels.value.filter((p) => p.moduleId !== moduleId);
  if (removed.some((p) => p.id === activeSettingsPanelId.value)) {
    activeSettingsPanelId.value = panels.value[0]?.id ?? null;
  }
}

onModulePurge(unregisterModuleSettingsPanels);

export function openSettings(panelId?: string): void {
  settingsOpen.value = true;
  const exists = (id: string | null | undefined) => Boolean(id) && panels.value.some((p) => p.id === id);
  if (exists(panelId)) activeSettingsPanelId.value = panelId as string;
  else if (!exists(activeSettingsPanelId.value) && panels.value.length > 0) {
    activeSettingsPanelId.value = panels.value[0].id;
  }
}

export function closeSettings(): void {
  settingsOpen.value = false;
}

export const groupedSettingsPanels = computed<GroupedSettingsEntry[]>(() => {
  const entries: GroupedSettingsEntry[] = [];
  let currentGroup: string | undefined;
  for (const panel of panels.value) {
    if (panel.group && panel.group !== currentGroup) {
      entries.push({ type: 'group', name: panel.group });
      currentGroup = panel.group;
    } else if (!panel.group && currentGroup) {
      currentGroup = undefined;
    }
    entries.push({ type: 'panel', panel });
  }
  return entries;
});

export const activeSettingsPanel = computed(() => panels.value.find((p) => p.id === activeSettingsPanelId.value) ?? null);
