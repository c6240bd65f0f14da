import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import GeneralSettings from '../../../settings/GeneralSettings.vue';
import { useEditorSettingsStore } from '../../../modules/code/editor/editorSettings';
import { bodyText, buttonNamed, click, mountPage, settle } from './mountPage';
import { settingsFake, type SettingsFake } from './settingsFake';

let fake: SettingsFake;

const writes = () => fake.fetch.requests.filter((r) => r.url.endsWith('/db/execute'));
const stored = (key: string) => JSON.parse(fake.settings.get(key) ?? 'null');

beforeEach(() => {
  fake = settingsFake();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  for (const [key, value] of Object.entries({
    theme: 'light',
    editorFontSize: 18,
    recentReposEnabled: true,
    recentReposCount: 7,
  })) {
    fake.settings.set(key, JSON.stringify(value));
  }
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

const pressed = () => document.querySelector('[data-test="theme"] [aria-pressed="true"]')?.textContent?.trim();

describe('GeneralSettings', () => {
  it('shows the values before loading, saves nothing before the load ends and writes nothing back after it', async () => {
    const release = fake.holdReads();
    const page = await mountPage(GeneralSettings, fake);
    expect(pressed()).toBe('Dark');
    expect(bodyText()).toContain('14px');
    // A change while the values are still coming is shown, not saved.
    await click(buttonNamed('System'));
    expect(pressed()).toBe('System');

    release();
    await settle();
    expect(page.get('[data-test="general-settings"]').attributes('data-loaded')).toBe('true');
    expect(pressed()).toBe('Light');
    expect(bodyText()).toContain('18px');
    expect(bodyText()).toContain('How many recent repositories to display (7)');
    expect(writes()).toEqual([]);
    page.unmount();
  });

  it('writes each change at once, and keeps the count while "Recent Repositories" is off', async () => {
    const page = await mountPage(GeneralSettings, fake);
    await click(buttonNamed('Dark'));
    expect(stored('theme')).toBe('dark');

    await click(page.get('[data-test="recent-enabled"]').element);
    expect(stored('recentReposEnabled')).toBe(false);
    expect(page.find('[data-test="recent-count-section"]').exists()).toBe(false);
    expect(stored('recentReposCount')).toBe(7);
    expect(writes()).toHaveLength(2);
    page.unmount();
  });

  it("writes the font size under the code editor's key, and the editors follow it", async () => {
    const page = await mountPage(GeneralSettings, fake);
    const slider = page.get('[data-test="font-size"]');
    await slider.trigger('keydown', { key: 'ArrowRight', keyCode: 39 });
    await settle();
    expect(bodyText()).toContain('19px');
    expect([stored('code-fontSize'), stored('editorFontSize')]).toEqual([19, 18]);
    expect(useEditorSettingsStore(fake.pinia).settings.fontSize).toBe(19);
    page.unmount();
  });

  it('keeps a control at its new value when the service refuses the write, with a warning', async () => {
    const page = await mountPage(GeneralSettings, fake);
    fake.failing.add('INSERT OR REPLACE INTO settings');
    await click(buttonNamed('System'));
    expect(pressed()).toBe('System');
    expect(stored('theme')).toBe('light');
    expect(console.warn).toHaveBeenCalledWith('[GeneralSettings] Failed to save theme:', expect.any(Error));
    page.unmount();
  });

  it('keeps the values before loading when the read fails', async () => {
    fake.failing.add('SELECT value FROM settings');
    const page = await mountPage(GeneralSettings, fake);
    expect(pressed()).toBe('Dark');
    expect(console.warn).toHaveBeenCalledWith('[GeneralSettings] Failed to load settings:', expect.any(Error));
    // The load has ended all the same: changes are saved.
    await click(buttonNamed('System'));
    expect(stored('theme')).toBe('system');
    page.unmount();
  });
});
