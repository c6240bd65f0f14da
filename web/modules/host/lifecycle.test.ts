import { beforeEach, describe, expect, it, vi } from 'vitest';
import { freshHost } from './testing/freshHost';

vi.mock('../../services', async () => await import('./testing/memorySettings'));

type Host = typeof import('./index');
type Lifecycle = typeof import('./lifecycle');
let host: Host;
let lifecycle: Lifecycle;

beforeEach(async () => {
  host = await freshHost();
  lifecycle = await import('./lifecycle');
});

describe('purge hooks of the registries', () => {
  it('a registry the registry does not know is emptied for the purged module only, until it takes its hook back', async () => {
    // A registry of its own, as a plugin-facing one added later would be: nothing central lists it.
    const owners = new Map<string, string>([
      ['a:item', 'a'],
      ['b:item', 'b'],
    ]);
    const dispose = lifecycle.onModulePurge((moduleId) => {
      for (const [key, owner] of [...owners]) if (owner === moduleId) owners.delete(key);
    });
    await host.registerModule({ id: 'a', name: 'A' });
    await host.registerModule({ id: 'b', name: 'B' });

    await host.unregisterModule('a');
    expect([...owners.keys()]).toEqual(['b:item']);

    dispose();
    dispose(); // a second call takes nothing else away
    await host.unregisterModule('b');
    expect([...owners.keys()]).toEqual(['b:item']);
    // The built-in registries still purge: their hooks were handed in before this one.
    expect(host.getModuleState('b')).toBeUndefined();
  });

  it('a failed registration purges through the same hooks', async () => {
    const purged: string[] = [];
    lifecycle.onModulePurge((moduleId) => void purged.push(moduleId));
    const failing = host.registerModule({
      id: 'broken',
      name: 'Broken',
      onRegister: () => {
        host.registerService('broken', 'ping', () => 'pong');
        throw new Error('no');
      },
    });
    await expect(failing).rejects.toThrow('no');
    expect(purged).toEqual(['broken']);
    expect(host.hasService('broken', 'ping')).toBe(false);
  });
});
