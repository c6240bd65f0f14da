import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SettingsPanel } from './types';
import { freshHost } from './testing/freshHost';

vi.mock('../../services', async () => await import('./testing/memorySettings'));

type Host = typeof import('./index');
type Settings = typeof import('./testing/memorySettings');
let host: Host;
let settings: Settings;

beforeEach(async () => {
  host = await freshHost();
  settings = (await import('../../services')) as unknown as Settings;
  settings.reset();
});

const Page = { render: () => null };
const panel = (id: string, extra: Partial<SettingsPanel> = {}): SettingsPanel => ({
  id,
  name: id,
  icon: 'x',
  component: Page,
  ...extra,
});

/** The list as the dialog shows it: "#group" for headers, ids for panels. */
const listing = () => host.groupedSettingsPanels.value.map((e) => (e.type === 'group' ? `#${e.name}` : e.panel.id));

describe('panel order and groups', () => {
  it.each<{ name: string; panels: SettingsPanel[]; expected: string[] }>([
    {
      name: 'orders 99, 1, 4.5 and 4 list as 1, 4, 4.5, 99',
      panels: [panel('p99', { order: 99 }), panel('p1', { order: 1 }), panel('p45', { order: 4.5 }), panel('p4', { order: 4 })],
      expected: ['p1', 'p4', 'p45', 'p99'],
    },
    {
      name: 'a grouped panel without groupOrder comes after every ungrouped one, under its header',
      panels: [panel('plug', { group: 'Plugins', order: 1 }), panel('about', { order: 99 }), panel('general', { order: 1 })],
      expected: ['general', 'about', '#Plugins', 'plug'],
    },
    {
      name: 'a group interrupted by another gets a second header',
      panels: [
        panel('a1', { group: 'A', groupOrder: 1 }),
        panel('b', { group: 'B', groupOrder: 2 }),
        panel('a3', { group: 'A', groupOrder: 3 }),
      ],
      expected: ['#A', 'a1', '#B', 'b', '#A', 'a3'],
    },
    {
      name: 'equal keys keep registration order; a duplicate id is ignored',
      panels: [panel('x'), panel('y'), panel('x', { order: 1 })],
      expected: ['x', 'y'],
    },
  ])('$name', ({ panels, expected }) => {
    panels.forEach(host.registerSettingsPanel);
    expect(listing()).toEqual(expected);
  });
});

describe('selection', () => {
  beforeEach(async () => {
    await host.loadActiveSettingsPanel();
    host.registerSettingsPanel(panel('general', { order: 1 }));
    host.registerSettingsPanel(panel('accounts', { order: 2 }));
    host.registerSettingsPanel(panel('about', { order: 99 }));
  });

  it('prefers the given id, then the current selection, then the first panel', () => {
    host.openSettings();
    expect(host.activeSettingsPanelId.value).toBe('general');
    host.activeSettingsPanelId.value = 'about';
    host.openSettings('accounts');
    expect(host.activeSettingsPanelId.value).toBe('accounts');
    host.openSettings();
    expect(host.activeSettingsPanelId.value).toBe('accounts');
    host.openSettings('missing');
    expect(host.activeSettingsPanelId.value).toBe('accounts');
    expect(host.settingsOpen.value).toBe(true);
    host.closeSettings();
    expect(host.settingsOpen.value).toBe(false);
  });

  it('selects the first panel when the selected one leaves with its module', async () => {
    await host.registerModule({
      id: 'terminal',
      name: 'Terminal',
      onRegister: () => host.registerSettingsPanel(panel('terminal-settings', { order: 15 })),
    });
    host.openSettings('terminal-settings');
    await host.unregisterModule('terminal');
    expect(host.activeSettingsPanelId.value).toBe('general');
    expect(host.activeSettingsPanel.value?.id).toBe('general');
  });
});

describe('persisted selection', () => {
  it('restores the last panel and saves each later choice', async () => {
    settings.seed({ settingsActivePanel: 'about' });
    await host.loadActiveSettingsPanel();
    host.registerSettingsPanel(panel('general', { order: 1 }));
    host.registerSettingsPanel(panel('about', { order: 99 }));
    host.openSettings();
    expect(host.activeSettingsPanelId.value).toBe('about');
    expect(settings.writes).toEqual([]);

    host.activeSettingsPanelId.value = 'general';
    await vi.waitFor(() => expect(settings.stored('settingsActivePanel')).toBe('general'));
  });

  it('reads once for loads started together: each resolves with the selection restored', async () => {
    settings.seed({ settingsActivePanel: 'about' });
    const restored = () => host.activeSettingsPanelId.value;
    const seen = await Promise.all([
      host.loadActiveSettingsPanel().then(restored),
      host.loadActiveSettingsPanel().then(restored),
    ]);
    await host.loadActiveSettingsPanel();
    expect([seen, settings.reads]).toEqual([['about', 'about'], ['settingsActivePanel']]);
  });

  it('saves nothing before the load, and never a cleared selection', async () => {
    host.activeSettingsPanelId.value = 'early';
    await host.loadActiveSettingsPanel();
    host.activeSettingsPanelId.value = null;
    await Promise.resolve();
    expect(settings.writes).toEqual([]);
  });

  it('opens on the first panel when the stored id names none, and logs a failed read', async () => {
    settings.failures.read = true;
    await host.loadActiveSettingsPanel();
    expect(console.error).toHaveBeenCalledWith('[SettingsRegistry] Failed to load persisted panel:', expect.any(Error));
    host.registerSettingsPanel(panel('general'));
    host.openSettings();
    expect(host.activeSettingsPanelId.value).toBe('general');
  });
});
