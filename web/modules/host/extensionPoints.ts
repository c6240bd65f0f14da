import { computed, shallowReactive, type ComputedRef } from 'vue';
import { getCurrentModule } from './moduleContext';
import type { ExtensionAction, ExtensionActionInput, ExtensionContext, ExtensionPointDefinition } from './types';
import { onModulePurge } from './lifecycle';

const DEFAULT_ACTION_ORDER = 100;

const points = shallowReactive(new Map<string, ExtensionPointDefinition>());
// Lists may exist for points that are not (yet) declared.
const actionLists = shallowReactive(new Map<string, ExtensionAction[]>());

export function defineExtensionPoint(definition: Omit<ExtensionPointDefinition, 'moduleId'>): void {
  const owner = getCurrentModule();
  if (!owner) {
    console.warn(`[ExtensionPoints] defineExtensionPoint called without module context for "${definition.id}"`);
  }
  if (points.has(definition.id)) {
    console.warn(`[ExtensionPoints] Extension point "${definition.id}" already defined, overwriting`);
  }
  points.set(definition.id, { ...definition, moduleId: owner ?? 'unknown' });
  if (!actionLists.has(definition.id)) actionLists.set(definition.id, []);
}

export function removeExtensionPoint(pointId: string): void {
  points.delete(pointId);
  actionLists.delete(pointId);
}

export function hasExtensionPoint(pointId: string): boolean {
  return points.has(pointId);
}

export function getExtensionPoint(pointId: string): ExtensionPointDefinition | undefined {
  return points.get(pointId);
}

export function injectAction(pointId: string, action: ExtensionActionInput): void {
  const owner = getCurrentModule();
  if (!owner) {
    console.warn(`[ExtensionPoints] injectAction called without module context for "${action.id}"`);
  }
  const record: ExtensionAction = {
    ...action,
    moduleId: owner ?? 'unknown',
    order: action.order ?? DEFAULT_ACTION_ORDER,
  };
  const list = [...(actionLists.get(pointId) ?? [])];
  const existing = list.findIndex((a) => a.id === action.id);
  if (existing >= 0) {
    console.warn(`[ExtensionPoints] Action "${action.id}" already injected into "${pointId}", replacing`);
    list[existing] = record;
  } else {
    list.push(record);
  }
  // Array.prototype.sort is stable, so equal orders keep their list order.
  list.sort((a, b) => (a.order ?? DEFAULT_ACTION_ORDER) - (b.order ?? DEFAULT_ACTION_ORDER));
  actionLists.set(pointId, list);
}

export function removeAction(pointId: string, actionId: string): void {
  const list = actionLists.get(pointId);
  if (!list || !list.some((a) => a.id === actionId)) return;
  actionLists.set(
    pointId,
    list.filter((a) => a.id !== actionId),
  );
}

export function removeModuleActions(moduleId: string): void {
  for (const [pointId, list] of [...actionLists]) {
    if (list.some((a) => a.moduleId === moduleId)) {
      actionLists.set(
        pointId,
        list.filter((a) => a.moduleId !== moduleId),
      );
    }
  }
}

export function removeModuleExtensionPoints(moduleId: string): void {
  for (const [pointId, point] of [...points]) {
    if (point.moduleId === moduleId) removeExtensionPoint(pointId);
  }
}

export function cleanupModule(moduleId: string): void {
  removeModuleExtensionPoints(moduleId);
  removeModuleActions(moduleId);
}

onModulePurge(cleanupModule);

export function getExtensionActions(pointId: string, context: ExtensionContext = {}): ExtensionAction[] {
  return (actionLists.get(pointId) ?? []).filter((action) => {
    if (!action.condition) return true;
    try {
      return Boolean(action.condition(context));
    } catch (error) {
      console.error(`[ExtensionPoints] Error in condition for action "${action.id}":`, error);
      return false;
    }
  });
}

export function getAllExtensionActions(pointId: string): ExtensionAction[] {
  return actionLists.get(pointId) ?? [];
}

/** Runs the handler; a failure is logged and never passed on. */
export async function executeAction(action: ExtensionAction, context: ExtensionContext = {}): Promise<void> {
  try {
    await action.handler?.(context);
  } catch (error) {
    console.error(`[ExtensionPoints] Error executing action "${action.id}":`, error);
  }
}

export const allExtensionPoints: ComputedRef<ExtensionPointDefinition[]> = computed(() => [...points.values()]);

export function getModuleExtensionPoints(moduleId: string): ExtensionPointDefinition[] {
  return [...points.values()].filter((p) => p.moduleId === moduleId);
}

export function getModuleActions(moduleId: string): { extensionPointId: string; action: ExtensionAction }[] {
  const result: { extensionPointId: string; action: ExtensionAction }[] = [];
  for (const [extensionPointId, list] of actionLists) {
    for (const action of list) {
      if (action.moduleId === moduleId) result.push({ extensionPointId, action });
    }
  }
  return result;
}

export function useExtensionActions(pointId: string): ComputedRef<ExtensionAction[]> {
  return computed(() => getAllExtensionActions(pointId));
}

export function getExtensionPointsSummary(): Record<
  string,
  { definition: ExtensionPointDefinition; actions: ExtensionAction[] }
> {
  const summary: Record<string, { definition: ExtensionPointDefinition; actions: ExtensionAction[] }> = {};
  for (const [id, definition] of points) {
    summary[id] = { definition, actions: getAllExtensionActions(id) };
  }
  return summary;
}
