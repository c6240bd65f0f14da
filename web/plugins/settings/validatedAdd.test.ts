import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { resetTable } from '../testing/pluginTable';
import { usePluginsStore } from '../stores/plugins';
import type { PluginEntry } from '../types';
import type { ValidationResult } from './presentation';
import { useValidatedAdd } from './validatedAdd';

vi.mock('../../services/database', async () => await import('../testing/pluginTable'));
// What each load found recorded as the confirmed bundle of its entry.
const loads = vi.hoisted(() => [] as { id: string; bundleHash: string | undefined }[]);
vi.mock('../loader/load', async () => {
  const { usePluginsStore: store } = await import('../stores/plugins');
  return {
    loadPlugin: async (entry: PluginEntry) =>
      void loads.push({ id: entry.id, bundleHash: store().getPlugin(entry.id)?.bundleHash }),
  };
});

beforeEach(() => {
  resetTable();
  loads.length = 0;
  setActivePinia(createPinia());
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

const valid = (name: string, bundleHash?: string): ValidationResult => ({ valid: true, manifest: { name }, bundleHash });

describe('a validation and the add it confirms', () => {
  it('drops an answer for inputs edited meanwhile, and adds what was validated with the bundle it checked', async () => {
    const plugins = usePluginsStore();
    const added = useValidatedAdd<string>();
    let answer!: (result: ValidationResult) => void;
    const late = added.validate('first', () => new Promise((resolve) => (answer = resolve)));
    added.clear();
    answer(valid('First', 'hash-first'));
    await late;
    expect([added.result.value, added.validating.value]).toEqual([null, false]);
    await added.confirm(
      () => Promise.reject(new Error('nothing was validated')),
      () => undefined,
    );

    await added.validate('second', async () => valid('Second', 'hash-second'));
    const calls: string[] = [];
    const add = (subject: string) => {
      calls.push(subject);
      return plugins.addPlugin(`http://localhost:3001/${subject}`);
    };
    await added.confirm(add, () => calls.push('done'));
    expect([calls, loads, added.result.value]).toEqual([
      ['second', 'done'],
      [{ id: 'local-second', bundleHash: 'hash-second' }],
      null,
    ]);

    // A bundle the validation could not read is confirmed as none; an add the store refuses keeps the card.
    await added.validate('third', async () => valid('Third'));
    await added.confirm(add, () => undefined);
    expect(loads.at(-1)).toEqual({ id: 'local-third', bundleHash: undefined });
    await added.validate('third', async () => valid('Third'));
    await added.confirm(add, () => calls.push('done again'));
    expect([loads.length, calls.at(-1), added.result.value]).toEqual([2, 'third', valid('Third')]);
  });
});
