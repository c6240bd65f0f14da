// The framework's core page interface: commands to the native side.

export interface ZelvoCore {
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  transformCallback(callback: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

export interface ZelvoInternals {
  dispatchEvent(event: string, payload: unknown): void;
  listen(event: string, handler: (event: unknown) => void): number;
  unlisten(event: string, id: number): void;
  metadata: { currentWindow: { label: string } };
}

interface ZelvoWindow {
  __ZELVO__?: { core: ZelvoCore };
  __ZELVO_INTERNALS__?: ZelvoInternals;
}

function zelvoWindow(): ZelvoWindow | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as ZelvoWindow);
}

// True inside the desktop shell: its pages carry the framework's global object.
export function isZelvo(): boolean {
  const w = zelvoWindow();
  return !!w && '__ZELVO__' in w;
}

export function core(): ZelvoCore {
  const api = zelvoWindow()?.__ZELVO__;
  if (!api) throw new Error('The desktop shell is not available');
  return api.core;
}

export function internals(): ZelvoInternals {
  const value = zelvoWindow()?.__ZELVO_INTERNALS__;
  if (!value) throw new Error('The desktop shell is not available');
  return value;
}

// Sends a command ("plugin:<set>|<command>" or one of the application's own); rejects with the
// native side's error text.
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const api = zelvoWindow()?.__ZELVO__;
  if (!api) return Promise.reject(new Error('The desktop shell is not available'));
  return api.core.invoke<T>(cmd, args);
}

export function transformCallback(callback: (payload: unknown) => void, once = false): number {
  return core().transformCallback(callback, once);
}
