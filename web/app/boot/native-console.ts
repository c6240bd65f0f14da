import { isZelvo } from '../platform/shellDetection';
import { LOG_ENDPOINT, setupNativeConsole } from '../platform/consoleForwarding';

export default function nativeConsole(): void {
  const zelvo = isZelvo();
  const hasGlobal = typeof window !== 'undefined' && '__ZELVO__' in window;
  console.log(`[Boot] Native console boot file starting, isZelvo=${zelvo}, __ZELVO__=${hasGlobal}`);

  // Goes out in a plain browser too; never awaited.
  fetch(LOG_ENDPOINT, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      level: 'log',
      message: `[Boot] Native console boot file loaded, isZelvo=${zelvo}, __ZELVO__ in window=${hasGlobal}`,
    }),
  })
    .then((response) => console.log('[Boot] Log endpoint responded:', response.status))
    .catch((error: unknown) => {
      const message = (error as { message?: unknown } | null)?.message || error;
      console.error('[Boot] Failed to reach log endpoint:', message);
    });

  setupNativeConsole();
}
