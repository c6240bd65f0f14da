import { Dark, Dialog, Loading, Notify, type QuasarPluginOptions, type QuasarUIConfiguration } from 'quasar';
import { brandColours } from '../styles/brand';
import { mapIcon } from './iconMap';

// The kit reads `iconMapFn` from its configuration, though its types leave it out.
const config: QuasarUIConfiguration & { iconMapFn: typeof mapIcon } = {
  dark: true,
  brand: { ...brandColours },
  iconMapFn: mapIcon,
};

// The component kit's settings: dark mode for the whole page, and the
// notification, dialog and full-page loading services.
export const quasarOptions: Partial<QuasarPluginOptions> = {
  plugins: { Dark, Notify, Dialog, Loading },
  config,
};
