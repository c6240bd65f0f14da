import { beforeEach, describe, expect, it, vi } from 'vitest';
import { mount } from '@vue/test-utils';
import { Quasar } from 'quasar';
import { defineComponent, h } from 'vue';
import type { ExtensionActionInput } from './types';
import { freshHost } from './testing/freshHost';

vi.mock('../../services', async () => await import('./testing/memorySettings'));

type Host = typeof import('./index');
let host: Host;

beforeEach(async () => {
  host = await freshHost();
});

/** Registers a module whose onRegister runs `declare`, so declarations get an owner. */
async function asModule(id: string, declare: () => void): Promise<void> {
  await host.registerModule({ id, name: id, onRegister: declare });
}

const ids = (pointId: string, context?: Record<string, unknown>) => host.getExtensionActions(pointId, context).map((a) => a.id);

describe('action order', () => {
  it.each<{ name: string; actions: ExtensionActionInput[]; expected: string[] }>([
    {
      name: 'orders 200, absent and 50 list as 50, 100, 200',
      actions: [
        { id: 'late', label: 'L', order: 200 },
        { id: 'none', label: 'N' },
        { id: 'early', label: 'E', order: 50 },
      ],
      expected: ['early', 'none', 'late'],
    },
    {
      name: 'equal orders keep injection order, also after re-injecting the first',
      actions: [
        { id: 'first', label: 'F', order: 10 },
        { id: 'second', label: 'S', order: 10 },
        { id: 'first', label: 'F2', order: 10 },
      ],
      expected: ['first', 'second'],
    },
  ])('$name', async ({ actions, expected }) => {
    await asModule('m', () => actions.forEach((a) => host.injectAction('m:toolbar', a)));
    expect(ids('m:toolbar')).toEqual(expected);
    expect(host.getAllExtensionActions('m:toolbar').every((a) => a.moduleId === 'm')).toBe(true);
  });

  it('replaces a re-injected action in place, with a warning', async () => {
    await asModule('m', () => {
      host.injectAction('p', { id: 'a', label: 'Old' });
      host.injectAction('p', { id: 'a', label: 'New' });
    });
    expect(host.getAllExtensionActions('p').map((a) => a.label)).toEqual(['New']);
    expect(console.warn).toHaveBeenCalledWith('[ExtensionPoints] Action "a" already injected into "p", replacing');
  });

  it('keeps actions injected before the point was declared', async () => {
    await asModule('guest', () => host.injectAction('owner:menu', { id: 'early', label: 'Early' }));
    await asModule('owner', () =>
      host.defineExtensionPoint({ id: 'owner:menu', name: 'Menu', description: 'd', type: 'menu-items' }),
    );
    expect(ids('owner:menu')).toEqual(['early']);
    expect(host.getExtensionPoint('owner:menu')?.moduleId).toBe('owner');
    expect(host.getExtensionPointsSummary()['owner:menu'].actions.map((a) => a.id)).toEqual(['early']);
  });

  it('records "unknown" as owner outside a module and warns', () => {
    host.defineExtensionPoint({ id: 'free', name: 'Free', description: '', type: 'buttons' });
    host.injectAction('free', { id: 'x', label: 'X' });
    expect(host.getExtensionPoint('free')?.moduleId).toBe('unknown');
    expect(host.getAllExtensionActions('free')[0].moduleId).toBe('unknown');
    expect(console.warn).toHaveBeenCalledWith('[ExtensionPoints] defineExtensionPoint called without module context for "free"');
    expect(console.warn).toHaveBeenCalledWith('[ExtensionPoints] injectAction called without module context for "x"');
  });
});

describe('conditions and handlers', () => {
  it('lists the actions whose condition holds for the context; a throwing condition leaves its action out', async () => {
    await asModule('m', () => {
      host.injectAction('p', { id: 'always', label: 'A' });
      host.injectAction('p', { id: 'files', label: 'F', condition: (c) => c.kind === 'file' });
      host.injectAction('p', {
        id: 'broken',
        label: 'B',
        condition: () => {
          throw new Error('bad');
        },
      });
      host.injectAction('p', { id: 'truthy', label: 'T', condition: (c) => c.kind });
    });
    expect(ids('p', { kind: 'file' })).toEqual(['always', 'files', 'truthy']);
    expect(ids('p')).toEqual(['always']);
    expect(console.error).toHaveBeenCalledWith('[ExtensionPoints] Error in condition for action "broken":', expect.any(Error));
  });

  it('passes the context to the handler and swallows its failure', async () => {
    const handler = vi.fn().mockRejectedValue(new Error('nope'));
    await asModule('m', () => host.injectAction('p', { id: 'a', label: 'A', handler }));
    const [action] = host.getAllExtensionActions('p');
    await expect(host.executeAction(action, { path: 'x' })).resolves.toBeUndefined();
    expect(handler).toHaveBeenCalledWith({ path: 'x' });
    expect(console.error).toHaveBeenCalledWith('[ExtensionPoints] Error executing action "a":', expect.any(Error));
  });
});

describe('ExtensionPoint component', () => {
  type Props = { id: string } & Record<string, unknown>;
  const render = (props: Props) => mount(host.ExtensionPoint, { props, global: { plugins: [Quasar] } });

  it.each([
    { name: 'an empty point without showEmpty renders nothing', props: { id: 'empty' }, text: '' },
    {
      name: 'an empty point with showEmpty shows the default text',
      props: { id: 'empty', showEmpty: true },
      text: 'No actions available',
    },
    { name: 'the empty text can be changed', props: { id: 'empty', showEmpty: true, emptyText: 'Nothing' }, text: 'Nothing' },
  ])('$name', async ({ props, text }) => {
    await asModule('m', () => host.defineExtensionPoint({ id: 'empty', name: 'E', description: '', type: 'buttons' }));
    expect(render(props).text()).toBe(text);
  });

  it('renders menu items when the type property overrides a buttons point, and runs the chosen one', async () => {
    const handler = vi.fn();
    await asModule('m', () => {
      host.defineExtensionPoint({ id: 'm:bar', name: 'Bar', description: '', type: 'buttons' });
      host.injectAction('m:bar', { id: 'open', label: 'Open', shortcut: 'Ctrl+O', handler });
      host.injectAction('m:bar', { id: 'sep', label: '', separator: true });
    });
    const wrapper = render({ id: 'm:bar', type: 'menu-items', context: { file: 'a.ts' } });
    const items = wrapper.findAll('.q-item');
    expect(items.map((i) => i.text())).toEqual(['OpenCtrl+O']);
    expect(wrapper.findAll('.q-separator')).toHaveLength(1);

    await items[0].trigger('click');
    await vi.waitFor(() => expect(wrapper.emitted('action-complete')).toHaveLength(1));
    expect(wrapper.emitted('action')?.[0]).toEqual([expect.objectContaining({ id: 'open' }), { file: 'a.ts' }]);
    expect(handler).toHaveBeenCalledWith({ file: 'a.ts' });
  });

  it('renders panels with their component and hands other types to the default slot', async () => {
    const Panel = defineComponent({ props: { who: String }, setup: (p) => () => h('i', `hello ${p.who}`) });
    await asModule('m', () => {
      host.defineExtensionPoint({ id: 'm:side', name: 'Side', description: '', type: 'panels' });
      host.injectAction('m:side', { id: 'greet', label: 'Greeting', data: { component: Panel, props: { who: 'you' } } });
      host.defineExtensionPoint({ id: 'm:custom', name: 'Custom', description: '', type: 'strip' });
      host.injectAction('m:custom', { id: 'c', label: 'C' });
    });
    expect(render({ id: 'm:side' }).text()).toBe('Greetinghello you');

    const custom = mount(host.ExtensionPoint, {
      props: { id: 'm:custom' },
      slots: { default: (s: { actions: { id: string }[] }) => s.actions.map((a) => a.id).join(',') },
      global: { plugins: [Quasar] },
    });
    expect(custom.text()).toBe('c');
  });
});
