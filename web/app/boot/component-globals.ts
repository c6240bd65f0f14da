import type { BootContext } from './context';
import { kebabName, kitComponents } from '../components/kitComponents';

// Registers every kit component under its own name and its kebab-case form.
export default function componentGlobals({ app }: Pick<BootContext, 'app'>): void {
  const entries = Object.entries(kitComponents);
  for (const [name, component] of entries) {
    app.component(name, component);
    app.component(kebabName(name), component);
  }
  console.log(`[ComponentGlobals] Registered ${entries.length} components for plugin access`);
}
