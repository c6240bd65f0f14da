import type { BootContext } from './context';
import { registerKitComponents } from '../components/globalComponents';

// Registers every kit component under its own name and its kebab-case form once the start-up is past,
// or sooner when a plugin needs them; the mount never waits for them.
export default function componentGlobals({ app }: Pick<BootContext, 'app'>): void {
  registerKitComponents(app);
}
