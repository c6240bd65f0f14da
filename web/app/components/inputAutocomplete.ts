import { getCurrentInstance, type ComponentObjectPropsOptions, type SetupContext } from 'vue';
import { QInput } from 'quasar';

type SetupFunction = (props: Record<string, unknown>, context: SetupContext) => unknown;
interface PatchableComponent {
  props: ComponentObjectPropsOptions;
  setup: SetupFunction;
  __autocompleteDefault?: true;
}

// Gives the kit's text input the property `autocomplete` with the default "off".
// The input passes only undeclared attributes on to its <input>, so declaring the
// property alone would swallow the value; the wrapped setup hands it back as an
// attribute, whether it is the default or the user's own.
export function defaultInputAutocompleteOff(component: PatchableComponent = QInput as unknown as PatchableComponent): void {
  const declared = component.props.autocomplete;
  component.props.autocomplete =
    declared && typeof declared === 'object' && !Array.isArray(declared)
      ? { ...declared, default: 'off' }
      : { type: String, default: 'off' };

  if (component.__autocompleteDefault) return;
  component.__autocompleteDefault = true;
  const setup = component.setup;
  component.setup = (props, context) => {
    const instance = getCurrentInstance();
    if (instance) instance.attrs = withAutocompleteAttribute(instance.attrs, props);
    return setup(props, context);
  };
}

function withAutocompleteAttribute(attrs: Record<string, unknown>, props: Record<string, unknown>): Record<string, unknown> {
  const key = 'autocomplete';
  return new Proxy(attrs, {
    get: (target, name, receiver) => (name === key ? props[key] : Reflect.get(target, name, receiver)),
    has: (target, name) => name === key || Reflect.has(target, name),
    ownKeys: (target) => [...Reflect.ownKeys(target).filter((name) => name !== key), key],
    getOwnPropertyDescriptor: (target, name) =>
      name === key
        ? { value: props[key], enumerable: true, configurable: true, writable: true }
        : Reflect.getOwnPropertyDescriptor(target, name),
  });
}
