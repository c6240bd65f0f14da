import { Dark, Dialog, Loading, Notify, type QuasarPluginOptions } from 'quasar'
import { brandColours } from '../styles/brand'

// The component kit's settings: dark mode for the whole page, and the
// notification, dialog and full-page loading services.
export const quasarOptions: Partial<QuasarPluginOptions> = {
  plugins: { Dark, Notify, Dialog, Loading },
  config: { dark: true, brand: { ...brandColours } },
}
