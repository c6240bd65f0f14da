import { createApp, type App as VueApp } from 'vue';
import { Quasar } from 'quasar';
import type { Pinia } from 'pinia';
import type { Router } from 'vue-router';
import App from '../App.vue';
import { createAppRouter } from '../router';
import { createStoreContainer } from './storeContainer';
import { quasarOptions } from './quasar-options';
import { registerProviders } from './providers';

export interface Application {
  app: VueApp;
  router: Router;
  store: Pinia;
}

// The application object: root component, component kit, store container and router.
// The router is installed only when the boot has run (see boot/runner.ts).
export function createApplication(): Application {
  const app = createApp(App);
  app.use(Quasar, quasarOptions);
  const router = createAppRouter();
  const store = createStoreContainer(router);
  app.use(store);
  registerProviders();
  return { app, router, store };
}
