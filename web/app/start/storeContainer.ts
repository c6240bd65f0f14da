import { markRaw } from 'vue';
import { createPinia, type Pinia } from 'pinia';
import type { Router } from 'vue-router';

declare module 'pinia' {
  export interface PiniaCustomProperties {
    router: Router;
  }
}

// One store container per page; every store created in it can reach the router.
export function createStoreContainer(router: Router): Pinia {
  const store = createPinia();
  store.use(() => ({ router: markRaw(router) }));
  return store;
}
