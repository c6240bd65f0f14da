// The page's component kit as the page sets it up (styles, plugins, configuration), mounting an empty
// layout: the floor for the page's own mount.
import '@/app/styles'
import { createApp } from 'vue'
import { Quasar } from 'quasar'
import { quasarOptions } from '@/app/start/quasar-options'
import EmptyLayout from './EmptyLayout.vue'

const app = createApp(EmptyLayout)
app.use(Quasar, quasarOptions)
app.mount('#q-app')
performance.mark('app-mounted')
