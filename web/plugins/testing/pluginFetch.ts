// A fetch stand-in for plugin files: answers by address, can hold an answer back until released,
// and rejects with an AbortError when the request's signal aborts.
import { vi } from 'vitest';

export type Answer = { status?: number; statusText?: string; body?: unknown; text?: string };
export type Route = Answer | ((url: string) => Answer | Promise<Answer>);

export interface PluginFetch {
  routes: Map<string, Route>;
  requests: { url: string; init: RequestInit }[];
  /** Holds every answer for `url` back until the returned function is called. */
  hold(url: string): () => void;
  /** Resolves once a request for `url` has been made. */
  requested(url: string): Promise<void>;
}

export function installPluginFetch(): PluginFetch {
  const routes = new Map<string, Route>();
  const requests: { url: string; init: RequestInit }[] = [];
  const gates = new Map<string, Promise<void>>();
  const watchers: { url: string; done: () => void }[] = [];

  const fake = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = String(input);
    requests.push({ url, init });
    for (const w of watchers.filter((w) => w.url === url)) w.done();
    const aborted = new Promise<never>((_, reject) => {
      const fail = () => reject(new DOMException('The operation was aborted.', 'AbortError'));
      if (init.signal?.aborted) fail();
      init.signal?.addEventListener('abort', fail);
    });
    await Promise.race([gates.get(url) ?? Promise.resolve(), aborted]);
    const route = routes.get(url) ?? { status: 404, statusText: 'Not Found', body: { error: 'Not found' } };
    const answer = typeof route === 'function' ? await route(url) : route;
    const text = answer.text ?? (answer.body === undefined ? '' : JSON.stringify(answer.body));
    return new Response(text, { status: answer.status ?? 200, statusText: answer.statusText ?? '' });
  });
  vi.stubGlobal('fetch', fake);

  return {
    routes,
    requests,
    hold(url) {
      let release!: () => void;
      gates.set(url, new Promise<void>((resolve) => (release = resolve)));
      return () => {
        gates.delete(url);
        release();
      };
    },
    requested: (url) =>
      requests.some((r) => r.url === url) ? Promise.resolve() : new Promise<void>((done) => watchers.push({ url, done })),
  };
}
