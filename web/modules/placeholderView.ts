import { defineComponent, h } from 'vue';

/** A view that only names itself, standing in until its module's real view exists. */
export function placeholderView(name: string, text: string) {
  return defineComponent({
    name,
    setup() {
      return () =>
        h('div', { class: 'column flex-center full-height text-grey q-pa-md', 'data-placeholder': name }, [
          h('div', { class: 'text-subtitle2' }, text),
        ]);
    },
  });
}
