import type { BootContext } from './context';
import { registerKitComponents } from '../components/globalComponents';

// Registers every kit component under its own name and its kebab-case form, without holding up the mount.
export default function componentGlobals({ app }: Pick<BootContext, 'app'>): void {
  void registerKitComponents(app);
}
