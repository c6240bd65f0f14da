import { computed, markRaw, ref, shallowReactive, shallowRef } from 'vue';
import { getCurrentModule } from './moduleContext';
import type { ContextOverride, ContextProvider } from './types';
import { onModulePurge } from './lifecycle';

const providers = shallowReactive(new Map<string, ContextProvider>());
const override = shallowRef<ContextOverride | null>(null);
const panelOpen = ref(true);

export function registerContextProvider(provider: ContextProvider): void {
  if (providers.has(provider.id)) {
    console.warn(`[ContextController] Context provider "${provider.id}" already registered, overwriting`);
  }
  providers.set(provider.id, {
    ...provider,
    component: markRaw(provider.component),
    moduleId: provider.moduleId ?? getCurrentModule() ?? undefined,
  });
}

function clearOverrideIfGone(): void {
  if (override.value && !providers.has(override.value.providerId)) override.value = null;
}

export function unregisterContextProvider(id: string): void {
  providers.delete(id);
  clearOverrideIfGone();
}

export function unregisterModuleContextProviders(moduleId: string): void {
  for (const [id, provider] of [...providers]) {
    if (provider.moduleId === moduleId) providers.delete(id);
  }
  clearOverrideIfGone();
}

onModulePurge(unregisterModuleContextProviders);

export function hasContextProvider(id: string): boolean {
  return providers.has(id);
}

export function getContextProvider(id: string): ContextProvider | undefined {
  return providers.get(id);
}

export function openInContext(providerId: string, props: Record<string, unknown> = {}): void {
  if (!providers.has(providerId)) {
    console.warn(`[ContextController] Context provider "${providerId}" not found`);
    return;
  }
  override.value = { providerId, props, isOverride: true };
  panelOpen.value = true;
}

export function clearContextOverride(): void {
  override.value = null;
}

export function toggleContextPanel(): void {
  panelOpen.value = !panelOpen.value;
}

export function setContextPanelOpen(open: boolean): void {
  panelOpen.value = open;
}

export const currentContextOverride = computed(() => override.value);
export const isContextPanelOpen = computed(() => panelOpen.value);
export const currentContextProvider = computed<ContextProvider | null>(() =>
  override.value ? (providers.get(override.value.providerId) ?? null) : null,
);
export const currentContextProps = computed<Record<string, unknown>>(() => override.value?.props ?? {});
export const allContextProviders = computed(() => [...providers.values()]);
export const hasContextOverride = computed(() => override.value !== null);

export function openBrowserInContext(url: string): void {
  openInContext('browser', { url });
}

export function openFilePreviewInContext(path: string): void {
  openInContext('file-preview', { path });
}

export function openDiffInContext(path: string, staged: boolean): void {
  openInContext('git-diff', { path, staged });
}

export function openHelpInContext(topic: string): void {
  openInContext('help', { topic });
}
