import type { App } from 'vue';
import type { Pinia } from 'pinia';
import type { Router } from 'vue-router';
import type { BootContext, BootStep, BootStepLoader, RedirectTarget } from './context';
import { redirectAddress } from './redirect';

export interface BootOptions {
  app: App;
  router: Router;
  store: Pinia;
  steps: readonly BootStepLoader[];
  urlPath: string;
  // Replaces the page's address (a redirect ends the boot).
  navigate: (address: string) => void;
  // Installs the router and mounts the application.
  mount: () => void;
}

export type BootOutcome = 'mounted' | 'redirected' | 'failed';

function errorUrl(error: unknown): unknown {
  return typeof error === 'object' && error !== null && 'url' in error ? (error as { url: unknown }).url : undefined;
}

// Loads every step's chunk at once; a chunk that fails costs only its step.
async function loadSteps(loaders: readonly BootStepLoader[]): Promise<BootStep[]> {
  const settled = await Promise.allSettled(loaders.map((load) => load()));
  const steps: BootStep[] = [];
  for (const result of settled) {
    if (result.status === 'rejected') {
      console.error('[Boot] Boot error:', result.reason);
    } else if (typeof result.value.default === 'function') {
      steps.push(result.value.default);
    } else {
      console.error('[Boot] Boot error:', new Error('boot file exports no function'));
    }
  }
  return steps;
}

export async function runBoot(options: BootOptions): Promise<BootOutcome> {
  const { app, router, store, urlPath } = options;
  let redirected = false;
  const redirect = (target: RedirectTarget): void => {
    redirected = true;
    const address = redirectAddress(router, target);
    if (address !== null) options.navigate(address);
  };
  const context: BootContext = { app, router, store, ssrContext: null, redirect, urlPath, publicPath: '/' };

  const steps = await loadSteps(options.steps);
  for (const step of steps) {
    if (redirected) return 'redirected';
    try {
      await step(context);
    } catch (error) {
      const url = errorUrl(error);
      if (url !== undefined && url !== null && url !== '') {
        redirect(url as RedirectTarget);
        return 'redirected';
      }
      console.error('[Boot] Boot error:', error);
      return 'failed';
    }
  }
  if (redirected) return 'redirected';
  options.mount();
  return 'mounted';
}
