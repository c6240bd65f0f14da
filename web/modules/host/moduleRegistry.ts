import { computed, markRaw, ref, shallowReactive, shallowRef, type Component } from 'vue';
import {
  enqueueLifecycleStep as enqueue,
  enterLifecycle,
  leaveLifecycle,
  purgeModuleDeclarations,
  setModuleState,
} from './lifecycle';
import { runInModuleContext } from './moduleContext';
import type { ModuleDefinition, ModuleHook, ModuleLifecycleState } from './types';

const DEFAULT_MODULE_ORDER = 99;

// Kept in order of registration: that order picks the successor of an unregistered active module.
const registeredModules = shallowReactive(new Map<string, ModuleDefinition>());
export const activeModuleId = ref('');
// Replaced on every change, never changed in place; insertion order is the opening order.
const openOverlays = shallowRef<ReadonlySet<string>>(new Set());

const orderOf = (module: ModuleDefinition): number => module.order ?? DEFAULT_MODULE_ORDER;

export const allModules = computed<ModuleDefinition[]>(() =>
  // Array.prototype.sort is stable: equal orders keep registration order.
  [...registeredModules.values()].sort((a, b) => orderOf(a) - orderOf(b)),
);
export const defaultModules = computed(() => allModules.value.filter((m) => m.renderMode !== 'overlay'));
export const overlayModules = computed(() => allModules.value.filter((m) => m.renderMode === 'overlay'));
export const activeModule = computed(() => registeredModules.get(activeModuleId.value));
export const activeOverlays = computed(() => openOverlays.value);

// The module lists as the tab bar draws them: the lists above, except while a run of registrations that
// is drawn as a whole holds them (the plugins of a start-up, registered one after the other). The lists
// above stay current meanwhile; the drawn ones catch up with them in one step when the last hold ends.
const heldLists = shallowRef<{ tabs: ModuleDefinition[]; overlays: ModuleDefinition[] } | null>(null);
let listHolds = 0;
export const drawnDefaultModules = computed(() => heldLists.value?.tabs ?? defaultModules.value);
export const drawnOverlayModules = computed(() => heldLists.value?.overlays ?? overlayModules.value);

/** Holds the drawn module lists as they are now, until the returned function is called. */
export function holdDrawnModuleLists(): () => void {
  if (listHolds++ === 0) heldLists.value = { tabs: defaultModules.value, overlays: overlayModules.value };
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    if (--listHolds === 0) heldLists.value = null;
  };
}

async function runHook(moduleId: string, hook: ModuleHook | undefined): Promise<void> {
  if (hook) await runInModuleContext(moduleId, hook);
}

/** Adds the module to the running set, sets the state, runs the hook, then marks the final state. */
async function transition(
  moduleId: string,
  during: ModuleLifecycleState,
  hook: ModuleHook | undefined,
  after: ModuleLifecycleState,
): Promise<void> {
  enterLifecycle(moduleId);
  try {
    setModuleState(moduleId, during);
    await runHook(moduleId, hook);
  } finally {
    leaveLifecycle(moduleId);
  }
  setModuleState(moduleId, after);
}

function withRawComponents(definition: ModuleDefinition): ModuleDefinition {
  const raw = (c: Component | undefined) => (c ? markRaw(c) : c);
  // Keep the caller's object, with its components never made reactive.
  definition.navigationComponent = raw(definition.navigationComponent);
  definition.mainComponent = raw(definition.mainComponent);
  definition.contextComponent = raw(definition.contextComponent);
  return definition;
}

/** Removes everything a module declared, then the module itself; an overlay of it no longer counts as open. */
export function purgeModule(moduleId: string): void {
  if (openOverlays.value.has(moduleId)) openOverlays.value = withoutOverlay(moduleId);
  purgeModuleDeclarations(moduleId);
  registeredModules.delete(moduleId);
  setModuleState(moduleId, undefined);
}

export function registerModule(definition: ModuleDefinition): Promise<void> {
  return enqueue(async () => {
    const id = definition.id;
    if (registeredModules.has(id)) {
      console.warn(`[ModuleRegistry] Module "${id}" already registered`);
      return;
    }
    enterLifecycle(id);
    try {
      registeredModules.set(id, withRawComponents(definition));
      setModuleState(id, 'registered');
      console.info(`[ModuleRegistry] Registered module: ${definition.name}`);
      await runHook(id, definition.onRegister);
      if (activeModuleId.value === '' && registeredModules.has(id)) {
        activeModuleId.value = id;
        setModuleState(id, 'activating');
        try {
          await runHook(id, definition.onActivate);
        } catch (error) {
          console.error(`[ModuleRegistry] Module "${id}" activation failed:`, error);
          setModuleState(id, 'registered');
          activeModuleId.value = '';
          throw error;
        }
        setModuleState(id, 'active');
      }
    } catch (error) {
      console.error(`[ModuleRegistry] Rolling back failed registration for "${id}":`, error);
      purgeModule(id);
      throw error;
    } finally {
      leaveLifecycle(id);
    }
  });
}

export function unregisterModule(moduleId: string): Promise<void> {
  if (!registeredModules.has(moduleId)) return Promise.resolve();
  return enqueue(async () => {
    const definition = registeredModules.get(moduleId);
    if (!definition) return;
    try {
      enterLifecycle(moduleId);
      try {
        setModuleState(moduleId, 'unregistering');
        if (activeModuleId.value === moduleId) {
          await runHook(moduleId, definition.onDeactivate);
          const successorId = [...registeredModules.keys()].find((id) => id !== moduleId) ?? '';
          activeModuleId.value = successorId;
          if (successorId) {
            const successor = registeredModules.get(successorId);
            await transition(successorId, 'activating', successor?.onActivate, 'active');
          }
        }
        // An open overlay is closed as a toggle would close it, before its module goes.
        if (isOverlayOpen(moduleId)) await closeOverlay(moduleId);
        purgeModule(moduleId);
      } finally {
        leaveLifecycle(moduleId);
      }
    } catch (error) {
      console.error('[ModuleRegistry] Unregister error:', error);
      throw error;
    }
  });
}

export function setActiveModule(moduleId: string): Promise<void> {
  return enqueue(async () => {
    try {
      if (moduleId === activeModuleId.value) return;
      const current = registeredModules.get(activeModuleId.value);
      if (current) await transition(current.id, 'deactivating', current.onDeactivate, 'registered');
      activeModuleId.value = moduleId;
      const next = registeredModules.get(moduleId);
      if (next) await transition(moduleId, 'activating', next.onActivate, 'active');
    } catch (error) {
      console.error('[ModuleRegistry] Lifecycle error:', error);
      throw error;
    }
  });
}

/** Orders a batch so that every module follows the modules it depends on (depth first, in list order). */
export function sortModulesByDependencies(modules: ModuleDefinition[]): ModuleDefinition[] {
  const byId = new Map(modules.map((m) => [m.id, m]));
  const done = new Set<string>();
  const visiting = new Set<string>();
  const result: ModuleDefinition[] = [];
  const visit = (module: ModuleDefinition): void => {
    if (done.has(module.id)) return;
    if (visiting.has(module.id)) {
      throw new Error(`Circular dependency detected involving module: ${module.id}`);
    }
    visiting.add(module.id);
    for (const dependencyId of module.dependencies ?? []) {
      const dependency = byId.get(dependencyId);
      if (dependency) visit(dependency);
      else console.warn(`[ModuleRegistry] Module "${module.id}" depends on unknown module "${dependencyId}"`);
    }
    visiting.delete(module.id);
    done.add(module.id);
    result.push(module);
  };
  modules.forEach(visit);
  return result;
}

export async function registerModules(modules: ModuleDefinition[]): Promise<void> {
  for (const module of sortModulesByDependencies(modules)) {
    await registerModule(module);
  }
}

function isOverlay(moduleId: string): boolean {
  return registeredModules.get(moduleId)?.renderMode === 'overlay';
}

export function isOverlayOpen(moduleId: string): boolean {
  return openOverlays.value.has(moduleId);
}

export async function toggleOverlay(moduleId: string): Promise<void> {
  if (!isOverlay(moduleId)) {
    console.warn(`[ModuleRegistry] Cannot toggle non-overlay module: ${moduleId}`);
    return;
  }
  if (isOverlayOpen(moduleId)) {
    await closeOverlay(moduleId);
    return;
  }
  openOverlays.value = new Set([...openOverlays.value, moduleId]);
  await registeredModules.get(moduleId)?.onActivate?.();
}

function withoutOverlay(moduleId: string): ReadonlySet<string> {
  return new Set([...openOverlays.value].filter((id) => id !== moduleId));
}

export async function closeOverlay(moduleId: string): Promise<void> {
  if (!isOverlayOpen(moduleId)) return;
  openOverlays.value = withoutOverlay(moduleId);
  await registeredModules.get(moduleId)?.onDeactivate?.();
}

export async function closeAllOverlays(): Promise<void> {
  for (const moduleId of [...openOverlays.value]) {
    await closeOverlay(moduleId);
  }
}

/** The registered modules in the order they were registered. */
export function modulesInRegistrationOrder(): ModuleDefinition[] {
  return [...registeredModules.values()];
}

export function isModuleRegistered(moduleId: string): boolean {
  return registeredModules.has(moduleId);
}

export { getModuleState, isLifecycleInProgress, isModuleInLifecycle, waitForLifecycle } from './lifecycle';
export { pushModuleContext, popModuleContext, getCurrentModule, setCurrentModule } from './moduleContext';
