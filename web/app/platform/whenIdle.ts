/**
 * Runs `task` once the page has nothing else to do, and at the latest after `timeoutMs`. An engine
 * without idle callbacks (WebKitGTK has none) runs it after `fallbackMs` instead.
 */
export function whenIdle(task: () => void, timeoutMs: number, fallbackMs: number): void {
  if ('requestIdleCallback' in window) window.requestIdleCallback(() => task(), { timeout: timeoutMs });
  else setTimeout(task, fallbackMs);
}
