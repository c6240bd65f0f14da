import type { Router } from 'vue-router';
import type { RedirectTarget } from './context';

// The page address a redirect leads to, or null when the target is dropped.
export function redirectAddress(router: Router, target: RedirectTarget): string | null {
  if (typeof target === 'string' && /^https?:\/\//.test(target)) return target;
  try {
    return router.resolve(target).href;
  } catch {
    return typeof target === 'string' ? target : null;
  }
}
