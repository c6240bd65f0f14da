import { shallowReactive } from 'vue';
import type { ModuleLifecycleState } from './types';

// The lowest piece of the module host: the lifecycle state of each module, the one queue
// every hook-running step goes through, and the purge hooks of the registries that record
// what a module declared. The registry and the services both build on it.

const moduleStates = shallowReactive(new Map<string, ModuleLifecycleState>());
const modulesInLifecycle = shallowReactive(new Set<string>());
let lifecycleQueue: Promise<void> = Promise.resolve();

/** Chains a step behind the queue; the queue absorbs its failure, the caller's promise does not. */
export function enqueueLifecycleStep(step: () => Promise<void>): Promise<void> {
  const result = lifecycleQueue.then(step);
  lifecycleQueue = result.catch(() => undefined);
  return result;
}

/** Resolves when the queue, as it stands now, has run out. */
export function waitForLifecycle(): Promise<void> {
  return lifecycleQueue;
}

export function getModuleState(moduleId: string): ModuleLifecycleState | undefined {
  return moduleStates.get(moduleId);
}

export function setModuleState(moduleId: string, state: ModuleLifecycleState | undefined): void {
  if (state === undefined) moduleStates.delete(moduleId);
  else moduleStates.set(moduleId, state);
}

export function enterLifecycle(moduleId: string): void {
  modulesInLifecycle.add(moduleId);
}

export function leaveLifecycle(moduleId: string): void {
  modulesInLifecycle.delete(moduleId);
}

export function isLifecycleInProgress(): boolean {
  return modulesInLifecycle.size > 0;
}

export function isModuleInLifecycle(moduleId: string): boolean {
  return modulesInLifecycle.has(moduleId);
}

type ModulePurge = (moduleId: string) => void;

const purges: ModulePurge[] = [];

/**
 * A registry that records declarations per module hands in how to remove them; purging a module
 * runs every such hook in the order they were handed in. The returned disposer takes it back.
 */
export function onModulePurge(purge: ModulePurge): () => void {
  purges.push(purge);
  return () => {
    const index = purges.indexOf(purge);
    if (index >= 0) purges.splice(index, 1);
  };
}

/** Removes everything the registries recorded for the module. */
export function purgeModuleDeclarations(moduleId: string): void {
  for (const purge of [...purges]) purge(moduleId);
}
