import { vi } from 'vitest';

/**
 * A module host with empty registries: drops the cached modules so the next import
 * builds new ones, and silences the console the registries write to (spied, so tests
 * can still assert on it).
 */
export async function freshHost(): Promise<typeof import('../index')> {
  vi.resetModules();
  for (const level of ['log', 'info', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation(() => undefined);
  }
  return import('../index');
}
