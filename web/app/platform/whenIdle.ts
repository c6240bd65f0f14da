/**
 * Runs `task` once the page has nothing else to do, and at the latest after `timeoutMs`. An engine
 * without idle callbacks (WebKitGTK has none) runs it after `fallbackMs` instead. Returns what cancels
 * the task while it has not run.
 */
export function whenIdle(task: () => void, timeoutMs: number, fallbackMs: number): () => void {
  if ('requestIdleCallback' in window) {
    const id = window.requestIdleCallback(() => task(), { timeout: timeoutMs });
    return () => window.cancelIdleCallback(id);
  }
  const id = setTimeout(task, fallbackMs);
  return () => clearTimeout(id);
}
