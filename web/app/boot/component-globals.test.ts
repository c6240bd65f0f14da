import { describe, expect, it, vi } from 'vitest';
import { createApp, defineComponent } from 'vue';
import { QBtnDropdown, QInput, Quasar } from 'quasar';
import { mount } from '@vue/test-utils';
import componentGlobals from './component-globals';
import disableAutocomplete from './disable-autocomplete';
import { kebabName, kitComponents } from '../components/kitComponents';
import { defaultInputAutocompleteOff } from '../components/inputAutocomplete';
import { kitComponentsRegistered, registerKitComponents } from '../components/globalComponents';
import { runBundle } from '../../plugins/loader/bundle';

describe('component registry', () => {
  it.each([
    ['QBtnDropdown', 'q-btn-dropdown'],
    ['QBtn', 'q-btn'],
    ['QItemLabel', 'q-item-label'],
    ['QStepperNavigation', 'q-stepper-navigation'],
  ])('writes %s as %s', (name, kebab) => {
    expect(kebabName(name)).toBe(kebab);
  });

  it('registers 95 kit components under both names once their chunk is in, without holding up the boot', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const app = createApp({ render: () => null });
    expect(componentGlobals({ app })).toBeUndefined();
    const registered = app._context.components;
    expect(registered).toEqual({});
    await kitComponentsRegistered();
    expect(Object.keys(kitComponents)).toHaveLength(95);
    expect(Object.keys(registered)).toHaveLength(190);
    for (const [name, component] of Object.entries(kitComponents)) {
      expect(registered[name]).toBe(component);
      expect(registered[kebabName(name)]).toBe(component);
    }
    expect(log).toHaveBeenCalledWith('[ComponentGlobals] Registered 95 components for plugin access');
    log.mockRestore();
  });

  it('loads the components once the page is idle after its start, or at once when plugin code asks first; once either way', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const load = vi.fn(async () => ({ kebabName, kitComponents }));
    const scheduled: Array<() => void> = [];
    const app = createApp({ render: () => null });
    registerKitComponents(app, load, (start) => scheduled.push(start));
    expect([load.mock.calls.length, scheduled.length]).toEqual([0, 1]);
    scheduled[0]!();
    await kitComponentsRegistered();
    expect([load.mock.calls.length, Object.keys(app._context.components).length]).toEqual([1, 190]);

    const early = createApp({ render: () => null });
    registerKitComponents(early, load, (start) => scheduled.push(start));
    await kitComponentsRegistered();
    expect(Object.keys(early._context.components)).toHaveLength(190);
    scheduled[1]!();
    await kitComponentsRegistered();
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('lets a plugin template resolve a component by either name', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const app = createApp({ render: () => null });
    componentGlobals({ app });
    const Plugin = (await runBundle(
      'exports.default = Vue.defineComponent({ render: () => [Vue.h(Vue.resolveComponent("q-btn-dropdown")), Vue.h(Vue.resolveComponent("QBtnDropdown"))] });',
      'plugin.js',
    )) as ReturnType<typeof defineComponent>;
    const wrapper = mount(Plugin, {
      global: { plugins: [Quasar], components: app._context.components },
    });
    expect(wrapper.findAllComponents(QBtnDropdown)).toHaveLength(2);
  });

  it('runs plugin code only once the components are registered', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    let arrive!: () => void;
    const arrived = new Promise<void>((resolve) => (arrive = resolve));
    const app = createApp({ render: () => null });
    registerKitComponents(app, async () => (await arrived, { kebabName, kitComponents }));
    Object.assign(globalThis, { registeredNow: () => Object.keys(app._context.components).length });
    const ran = runBundle('exports.default = registeredNow();', 'count.js');
    // Everything else the plugin needs is in; only the components' chunk is still on its way.
    await import('../../plugins/loader/libraries');
    await new Promise((resolve) => setTimeout(resolve));
    arrive();
    expect(await ran).toBe(190);
  });

  it('lets plugins run when the components cannot be loaded', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failure = new Error('chunk missing');
    registerKitComponents(createApp({ render: () => null }), () => Promise.reject(failure));
    expect(await runBundle('exports.default = 7;', 'seven.js')).toBe(7);
    expect(error).toHaveBeenCalledWith('[Boot] Boot error:', failure);
  });
});

describe('autocomplete default of the kit text input', () => {
  it.each<[string, Record<string, unknown>, string]>([
    ['defaults to "off"', {}, 'off'],
    ['keeps a value its user sets', { autocomplete: 'email' }, 'email'],
  ])('%s', async (_label, props, expected) => {
    disableAutocomplete();
    disableAutocomplete();
    const wrapper = mount(QInput, { props: { modelValue: '', ...props }, global: { plugins: [Quasar] } });
    expect(wrapper.find('input').attributes('autocomplete')).toBe(expected);
    await wrapper.setProps({ autocomplete: 'on' });
    expect(wrapper.find('input').attributes('autocomplete')).toBe('on');
  });

  it('changes only the default when the property is already declared', () => {
    const component = {
      props: { autocomplete: { type: String, default: 'on', validator: () => true } },
      setup: () => () => null,
    };
    defaultInputAutocompleteOff(component as never);
    expect(component.props.autocomplete).toMatchObject({ type: String, default: 'off', validator: expect.any(Function) });
  });
});
