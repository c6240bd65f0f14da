import type { BootStepLoader } from './context';

// The boot steps in the order they run; each is a chunk of its own.
export const bootSteps: readonly BootStepLoader[] = [
  () => import('./native-console'),
  () => import('./component-globals'),
  () => import('./plugin-api'),
  () => import('./link-interceptor'),
  () => import('./disable-autocomplete'),
  () => import('./automation'),
];
