// An in-memory settings table standing in for the service's database layer in unit tests.
import { SETTINGS_KEYS } from '../../../services/settings';
import { getRepoKey } from '../../../services/repoKey';

export const table = new Map<string, string>();
/** Every write as it was sent: one entry per setSetting, one per setSettings transaction. */
export const writes: Record<string, unknown>[] = [];
/** The key of every getSetting, in order. */
export const reads: string[] = [];
export const failures = { read: false, write: false };
/** While `until` is set, each setSetting waits for it before it lands; `held` counts those waiting. */
export const hold: { until: Promise<void> | null; held: number } = { until: null, held: 0 };

const copy = (value: unknown): unknown => (value === undefined ? null : JSON.parse(JSON.stringify(value)));

function checkRead(): void {
  if (failures.read) throw new Error('read failed');
}

function checkWrite(): void {
  if (failures.write) throw new Error('write failed');
}

export function seed(entries: Record<string, unknown>): void {
  for (const [key, value] of Object.entries(entries)) table.set(key, JSON.stringify(value));
}

export function stored(key: string): unknown {
  const text = table.get(key);
  return text === undefined ? undefined : JSON.parse(text);
}

export function reset(): void {
  table.clear();
  writes.length = 0;
  reads.length = 0;
  failures.read = false;
  failures.write = false;
  hold.until = null;
  hold.held = 0;
}

export async function getSetting<T = unknown>(key: string): Promise<T | undefined> {
  reads.push(key);
  checkRead();
  return stored(key) as T | undefined;
}

export async function getSettingOr<T>(key: string, fallback: T): Promise<T> {
  const value = await getSetting<T>(key);
  return value === undefined ? fallback : value;
}

export async function setSetting(key: string, value: unknown): Promise<string> {
  checkWrite();
  if (hold.until) {
    hold.held++;
    await hold.until;
    hold.held--;
  }
  writes.push({ [key]: copy(value) });
  table.set(key, JSON.stringify(copy(value)));
  return key;
}

export async function getAllSettings(): Promise<Record<string, unknown>> {
  checkRead();
  return Object.fromEntries([...table.keys()].map((key) => [key, stored(key)]));
}

export async function setSettings(entries: Record<string, unknown>): Promise<void> {
  checkWrite();
  writes.push(copy(entries) as Record<string, unknown>);
  for (const [key, value] of Object.entries(entries)) table.set(key, JSON.stringify(copy(value)));
}

export async function saveRepoModuleState(repoKey: string, module: string, state: unknown): Promise<void> {
  await setSetting(`repo:${repoKey}:${module}:state`, state);
}

export async function loadRepoModuleState(repoKey: string, module: string): Promise<unknown> {
  return getSetting(`repo:${repoKey}:${module}:state`);
}

export { SETTINGS_KEYS, getRepoKey };
// The page's own signal between the top bar and the code module; it sends nothing to the service.
export { announceWorkingCopyChange, onWorkingCopyChange } from '../../../services/workingCopyEvents';
