import type { App } from 'vue';
import type { Pinia } from 'pinia';
import type { RouteLocationRaw, Router } from 'vue-router';

export type RedirectTarget = string | RouteLocationRaw;

// The one argument every boot step gets.
export interface BootContext {
  app: App;
  router: Router;
  store: Pinia;
  ssrContext: null;
  redirect: (target: RedirectTarget) => void;
  urlPath: string;
  publicPath: string;
}

export type BootStep = (context: BootContext) => void | Promise<void>;
export type BootStepLoader = () => Promise<{ default: BootStep }>;
