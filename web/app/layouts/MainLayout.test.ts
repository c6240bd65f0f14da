import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { Quasar } from 'quasar';
import { createPinia } from 'pinia';
import { defineComponent, h } from 'vue';
import { freshHost } from '../../modules/host/testing/freshHost';

vi.mock('../../services', async () => await import('../../modules/host/testing/memorySettings'));
// No built-in modules: the layout starts empty.
vi.mock('../start/builtinModules', () => ({ registerBuiltinModules: () => undefined }));
// The workspace parts talk to the whole service; they are tested on their own.
vi.mock('../../workspace/TopBar.vue', () => ({ default: { name: 'TopBar', render: () => null } }));
vi.mock('../../workspace/PublishRepoDialog.vue', () => ({ default: { name: 'PublishRepoDialog', render: () => null } }));
const plugins = vi.hoisted(() => ({
  release: () => undefined as void,
  fail: (_error: Error) => undefined as void,
  calledInLifecycle: [] as boolean[],
}));
vi.mock('../../plugins/loader/pending', () => ({
  loadPendingPlugins: async () => {
    const { isLifecycleInProgress } = await import('../../modules/host/moduleRegistry');
    plugins.calledInLifecycle.push(isLifecycleInProgress());
    return new Promise<void>((resolve, reject) => {
      plugins.release = resolve;
      plugins.fail = reject;
    });
  },
}));

type Host = typeof import('../../modules/host');
let host: Host;

// The first import transforms the layout and the component kit; later ones reuse that work.
beforeAll(async () => {
  await import('./MainLayout.vue');
}, 60_000);

beforeEach(async () => {
  host = await freshHost();
});

const Info = defineComponent({ props: { path: String }, setup: (p) => () => h('p', `info for ${p.path}`) });

async function mountLayout() {
  const { default: MainLayout } = await import('./MainLayout.vue');
  const wrapper = mount(MainLayout, { global: { plugins: [Quasar, createPinia()] }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

describe('MainLayout', () => {
  it('shows the loading state until the plugins are loaded, with an override already in the context panel', async () => {
    host.registerContextProvider({ id: 'info', name: 'Info', icon: 'info', component: Info });
    host.openInContext('info', { path: 'a.ts' });
    const wrapper = await mountLayout();

    expect(wrapper.text()).toContain('Loading Quorvel...');
    expect(wrapper.text()).toContain('Initializing modules and plugins');
    expect(wrapper.text()).toContain('Loading modules...');
    expect(wrapper.text()).toContain('info for a.ts');

    plugins.release();
    await flushPromises();
    expect(wrapper.text()).toContain('No modules loaded');
    expect(wrapper.text()).toContain('Welcome to Quorvel');
    expect(wrapper.text()).toContain('Select a repository to get started');

    await wrapper.get('[aria-label="Close and return to module context"]').trigger('click');
    await flushPromises();
    expect(wrapper.text()).toContain('No context available');
    wrapper.unmount();
  });

  it('registers the eight general settings pages in order once loading is done', async () => {
    const wrapper = await mountLayout();
    plugins.release();
    await flushPromises();
    expect(host.groupedSettingsPanels.value.map((e) => (e.type === 'panel' ? e.panel.id : e.name))).toEqual([
      'general',
      'accounts',
      'quorvel',
      'repositories',
      'subrepos',
      'features',
      'plugins',
      'about',
    ]);
    wrapper.unmount();
  });

  it('shows no close button for a provider that is not closeable', async () => {
    host.registerContextProvider({ id: 'fixed', name: 'Fixed', icon: 'lock', component: Info, closeable: false });
    host.openInContext('fixed', { path: 'b.ts' });
    const wrapper = await mountLayout();
    expect(wrapper.text()).toContain('Fixed');
    // The override's header row stands on the kit's dark surface colour.
    expect(wrapper.get('.main-layout__override-header').classes()).toContain('bg-dark');
    expect(wrapper.find('[aria-label="Close and return to module context"]').exists()).toBe(false);
    wrapper.unmount();
  });

  it('loads the plugins once the queued registrations have run, and leaves the loading screen when that fails', async () => {
    let finish!: () => void;
    void host.registerModule({
      id: 'slow',
      name: 'Slow',
      mainComponent: { render: () => null },
      onRegister: () => new Promise<void>((resolve) => (finish = resolve)),
    });
    plugins.calledInLifecycle.length = 0;
    const wrapper = await mountLayout();
    expect(plugins.calledInLifecycle).toEqual([]);
    finish();
    await flushPromises();
    expect(plugins.calledInLifecycle).toEqual([false]);

    plugins.fail(new Error('Cannot load plugins from within module lifecycle callback'));
    await flushPromises();
    expect(wrapper.text()).not.toContain('Loading Quorvel...');
    expect(console.error).toHaveBeenCalledWith('[MainLayout] Start-up failed:', expect.any(Error));
    wrapper.unmount();
  });

  it('shows the open overlay over the page and context, and the active module in the navigation', async () => {
    const view = (text: string) => defineComponent({ setup: () => () => h('span', text) });
    await host.registerModule({
      id: 'main',
      name: 'Main',
      navigationComponent: view('main-nav'),
      mainComponent: view('main-page'),
      contextComponent: view('main-context'),
    });
    await host.registerModule({
      id: 'over',
      name: 'Over',
      renderMode: 'overlay',
      navigationComponent: view('over-nav'),
      mainComponent: view('over-page'),
      contextComponent: view('over-context'),
    });
    const wrapper = await mountLayout();
    plugins.release();
    await flushPromises();
    expect(wrapper.text()).toContain('main-page');

    await host.toggleOverlay('over');
    await flushPromises();
    expect(wrapper.text()).toContain('over-page');
    expect(wrapper.text()).toContain('over-context');
    expect(wrapper.text()).toContain('main-nav');
    expect(wrapper.text()).not.toContain('over-nav');
    wrapper.unmount();
  });
});
