import { describe, expect, it, vi } from 'vitest';
import { createApp, defineComponent, h, resolveComponent } from 'vue';
import { QBtnDropdown, QInput, Quasar } from 'quasar';
import { mount } from '@vue/test-utils';
import componentGlobals from './component-globals';
import disableAutocomplete from './disable-autocomplete';
import { kebabName, kitComponents } from '../components/kitComponents';
import { defaultInputAutocompleteOff } from '../components/inputAutocomplete';

describe('component registry', () => {
  it.each([
    ['QBtnDropdown', 'q-btn-dropdown'],
    ['QBtn', 'q-btn'],
    ['QItemLabel', 'q-item-label'],
    ['QStepperNavigation', 'q-stepper-navigation'],
  ])('writes %s as %s', (name, kebab) => {
    expect(kebabName(name)).toBe(kebab);
  });

  it('registers 95 kit components under both names', () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const app = createApp({ render: () => null });
    componentGlobals({ app });
    const registered = app._context.components;
    expect(Object.keys(kitComponents)).toHaveLength(95);
    expect(Object.keys(registered)).toHaveLength(190);
    for (const [name, component] of Object.entries(kitComponents)) {
      expect(registered[name]).toBe(component);
      expect(registered[kebabName(name)]).toBe(component);
    }
    expect(log).toHaveBeenCalledWith('[ComponentGlobals] Registered 95 components for plugin access');
    log.mockRestore();
  });

  it('lets a plugin template resolve a component by either name', () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const Plugin = defineComponent({
      render: () => [h(resolveComponent('q-btn-dropdown') as never), h(resolveComponent('QBtnDropdown') as never)],
    });
    const wrapper = mount(Plugin, {
      global: { plugins: [Quasar, { install: (app) => componentGlobals({ app }) }] },
    });
    expect(wrapper.findAllComponents(QBtnDropdown)).toHaveLength(2);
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
