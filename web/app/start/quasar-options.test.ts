import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import { QIcon, Quasar } from 'quasar';
import { quasarOptions } from './quasar-options';

describe('kit settings', () => {
  it.each([
    ['mdi-github', 'svg'],
    ['mdi-source-fork', 'svg'],
    ['tune', 'material-icons'],
  ])('draws the icon %s as %s', (name, kind) => {
    const wrapper = mount(QIcon, { props: { name }, global: { plugins: [[Quasar, quasarOptions]] } });
    if (kind === 'svg') expect(wrapper.find('svg path').attributes('d')).toMatch(/^M/);
    else expect(wrapper.classes()).toContain('material-icons');
  });

  it('turns dark mode on and enables notifications, dialogs and loading', () => {
    const wrapper = mount({ template: '<div />' }, { global: { plugins: [[Quasar, quasarOptions]] } });
    const $q = wrapper.vm.$q;
    expect($q.dark.isActive).toBe(true);
    expect(typeof $q.notify).toBe('function');
    expect(typeof $q.dialog).toBe('function');
    expect(typeof $q.loading.show).toBe('function');
  });
});
