import type { RouteRecordRaw } from 'vue-router';
import { askForPluginRowsAhead } from '../../plugins/stores/pluginRowsAhead';

// Every view is a chunk of its own, loaded on first use.
export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    // The root layout waits for the enabled plugins: their rows are asked for beside the layout's chunk,
    // and their files are read as soon as the rows are in, while the layout is still being drawn.
    component: () => {
      askForPluginRowsAhead();
      void import('../../plugins/loader/ahead').then(({ readPendingPluginsAhead }) => readPendingPluginsAhead());
      return import('../layouts/MainLayout.vue');
    },
    children: [{ path: '', name: 'home', component: () => import('../pages/IndexPage.vue') }],
  },
  {
    path: '/terminal-popup',
    name: 'terminal-popup',
    component: () => import('../pages/TerminalPopup.vue'),
  },
  {
    path: '/:catchAll(.*)*',
    name: 'not-found',
    component: () => import('../pages/ErrorNotFound.vue'),
  },
];
