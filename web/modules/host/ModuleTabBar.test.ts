import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { Quasar } from 'quasar';
import { createPinia, setActivePinia } from 'pinia';
import { freshHost } from './testing/freshHost';

vi.mock('../../services', async () => await import('./testing/memorySettings'));

type Host = typeof import('./index');
let host: Host;

beforeEach(async () => {
  host = await freshHost();
  setActivePinia(createPinia());
});

async function mountBar() {
  const { default: ModuleTabBar } = await import('./ModuleTabBar.vue');
  const wrapper = mount(ModuleTabBar, { global: { plugins: [Quasar] } });
  await flushPromises();
  return wrapper;
}

const tabTexts = (wrapper: Awaited<ReturnType<typeof mountBar>>) =>
  wrapper.findAll('.module-tab-bar__tab').map((t) => t.text().replace(/\s+/g, ' ').trim());

describe('ModuleTabBar', () => {
  it('puts a plugin tab of order 2 between <Code> and Browser, and blocks modules that need a repository', async () => {
    await host.registerModule({ id: 'code', name: '<Code>', icon: '', order: 1, requiresRepository: true });
    await host.registerModule({ id: 'terminal', name: 'Terminal', icon: 'terminal', order: 5, renderMode: 'overlay' });
    await host.registerModule({ id: 'browser', name: 'Browser', icon: 'public', order: 3 });
    await host.registerModule({ id: 'plug', name: 'Plug', icon: 'extension', order: 2 });
    await host.registerModule({ id: 'notes', name: 'Notes', order: 6, renderMode: 'overlay', requiresRepository: true });
    const wrapper = await mountBar();

    expect(tabTexts(wrapper)).toEqual(['<Code>', 'extensionPlug', 'publicBrowser']);
    expect(wrapper.find('[data-module="code"]').classes()).toContain('disabled');
    expect(wrapper.find('.module-tab-bar__name--text-only').text()).toBe('<Code>');

    const notes = wrapper.get('[data-overlay="notes"]');
    expect(notes.classes()).toContain('module-tab-bar__overlay--blocked');
    // An overlay without its own icon shows the terminal icon.
    expect(notes.text()).toContain('terminal');
    await notes.trigger('click');
    expect(host.isOverlayOpen('notes')).toBe(false);

    await wrapper.get('[data-overlay="terminal"]').trigger('click');
    await flushPromises();
    expect(host.isOverlayOpen('terminal')).toBe(true);
    expect(wrapper.get('[data-overlay="terminal"]').classes()).toContain('module-tab-bar__overlay--open');
    expect(wrapper.get('[data-module="code"]').attributes('aria-selected')).toBe('true');
  });

  it('selects no tab once an overlay module has become the active one', async () => {
    await host.registerModule({ id: 'code', name: '<Code>' });
    await host.registerModule({ id: 'terminal', name: 'Terminal', renderMode: 'overlay' });
    await host.unregisterModule('code');
    expect(host.activeModuleId.value).toBe('terminal');
    await host.registerModule({ id: 'browser', name: 'Browser', icon: 'public' });
    const wrapper = await mountBar();
    expect(wrapper.get('[data-module="browser"]').attributes('aria-selected')).toBe('false');
  });
});
