import { computed, shallowReactive, type ComputedRef } from 'vue';
import { getModuleState, onModulePurge, waitForLifecycle } from './lifecycle';
import type { ModuleService, ServiceHandler } from './types';

const SERVICE_POLL_MS = 50;

const services = shallowReactive(new Map<string, Map<string, ModuleService>>());

function label(moduleId: string, serviceName: string): string {
  return `${moduleId}.${serviceName}`;
}

export function registerService(moduleId: string, serviceName: string, handler: ServiceHandler, description?: string): void {
  const inner = new Map(services.get(moduleId) ?? []);
  if (inner.has(serviceName)) {
    console.warn(`[ModuleServices] Service "${label(moduleId, serviceName)}" already registered, overwriting`);
  }
  inner.set(serviceName, { moduleId, serviceName, handler, description });
  services.set(moduleId, inner);
}

export function unregisterService(moduleId: string, serviceName: string): void {
  const current = services.get(moduleId);
  if (!current?.has(serviceName)) return;
  const inner = new Map(current);
  inner.delete(serviceName);
  if (inner.size === 0) services.delete(moduleId);
  else services.set(moduleId, inner);
}

export function unregisterModuleServices(moduleId: string): void {
  services.delete(moduleId);
}

onModulePurge(unregisterModuleServices);

export function hasService(moduleId: string, serviceName: string): boolean {
  return services.get(moduleId)?.has(serviceName) ?? false;
}

export async function invokeService<T = unknown>(
  moduleId: string,
  serviceName: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const name = label(moduleId, serviceName);
  let state = getModuleState(moduleId);
  if (state === 'activating') {
    console.log(`[ModuleServices] Service "${name}" waiting for module activation...`);
    await waitForLifecycle();
    state = getModuleState(moduleId);
  }
  if (state === 'deactivating' || state === 'unregistering') {
    throw new Error(`Cannot invoke service "${name}" - module is ${state}. The service may be in an inconsistent state.`);
  }
  const inner = services.get(moduleId);
  if (!inner) throw new Error(`Module "${moduleId}" has no registered services`);
  const service = inner.get(serviceName);
  if (!service) throw new Error(`Service "${name}" not found`);
  return (await service.handler(args)) as T;
}

export async function tryInvokeService<T = unknown>(
  moduleId: string,
  serviceName: string,
  args: Record<string, unknown> = {},
): Promise<T | undefined> {
  const name = label(moduleId, serviceName);
  if (!hasService(moduleId, serviceName)) {
    console.warn(`[ModuleServices] Service "${name}" not available`);
    return undefined;
  }
  try {
    return await invokeService<T>(moduleId, serviceName, args);
  } catch (error) {
    console.warn(`[ModuleServices] Service "${name}" call failed:`, error);
    return undefined;
  }
}

export function waitForService(moduleId: string, serviceName: string, timeoutMs = 5000): Promise<boolean> {
  if (hasService(moduleId, serviceName)) return Promise.resolve(true);
  const start = Date.now();
  return new Promise((resolve) => {
    const timer = setInterval(() => {
      if (hasService(moduleId, serviceName)) {
        clearInterval(timer);
        resolve(true);
      } else if (Date.now() - start >= timeoutMs) {
        clearInterval(timer);
        console.warn(`[ModuleServices] Timeout waiting for service "${label(moduleId, serviceName)}" after ${timeoutMs}ms`);
        resolve(false);
      }
    }, SERVICE_POLL_MS);
  });
}

export async function waitAndInvokeService<T = unknown>(
  moduleId: string,
  serviceName: string,
  args: Record<string, unknown> = {},
  timeoutMs = 5000,
): Promise<T | undefined> {
  if (!(await waitForService(moduleId, serviceName, timeoutMs))) return undefined;
  return invokeService<T>(moduleId, serviceName, args);
}

export const allServices: ComputedRef<ModuleService[]> = computed(() =>
  [...services.values()].flatMap((inner) => [...inner.values()]),
);

export function getModuleServices(moduleId: string): ModuleService[] {
  return [...(services.get(moduleId)?.values() ?? [])];
}

// Shortcuts to services other modules may offer; results are dropped.

export async function openBrowserUrl(url: string, newTab = false): Promise<void> {
  await tryInvokeService('browser', 'openUrl', { url, newTab });
}

export async function openTerminal(cwd?: string, command?: string): Promise<void> {
  await tryInvokeService('terminal', 'open', { cwd, command });
}

export async function executeInTerminal(command: string, cwd?: string): Promise<void> {
  await tryInvokeService('terminal', 'execute', { command, cwd });
}

export async function openFile(path: string, line?: number, column?: number): Promise<void> {
  await tryInvokeService('editor', 'openFile', { path, line, column });
}

export async function goToLocation(path: string, line?: number, column?: number): Promise<void> {
  await tryInvokeService('editor', 'goTo', { path, line, column });
}
