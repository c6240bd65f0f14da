// The viewers mounted in happy-dom against the real workspace service: a project folder in
// the service's temporary HOME, files made by the test, and waiting on what is drawn.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { vi } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import { Quasar } from 'quasar';
import type { Component } from 'vue';
import { startWorkspaceService, type RunningService } from '../../../tests/unit/services/workspaceService';

export { serviceAvailable } from '../../../tests/unit/services/workspaceService';

const SERVICE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../backend/services/native-backend');

export interface ViewerService {
  service: RunningService;
  url: string;
  projectId: string;
  root: string;
  file(name: string): string;
}

// The viewers call the fixed local service address, and the store requests the service base; a
// test points both at its own service:
//   vi.mock('../../services/config', async (original) =>
//     (await import('./testing/viewer-service')).pointedAtService(await original()));
const localService = { url: '' };

export function pointedAtService<T extends object>(config: T): T {
  return { ...config, getLocalServiceUrl: () => localService.url, getServiceBaseUrl: () => localService.url };
}

export async function startViewerService(projectId = 'viewers'): Promise<ViewerService> {
  const service = await startWorkspaceService(location.origin);
  localService.url = `http://localhost:${service.port}`;
  const root = path.join(service.home, 'Quorvel', projectId);
  fs.mkdirSync(root, { recursive: true });
  return { service, url: localService.url, projectId, root, file: (name) => path.join(root, name) };
}

export function mountViewer(component: Component, props: Record<string, unknown>): VueWrapper {
  return mount(component, { props: props as never, attachTo: document.body, global: { plugins: [Quasar] } });
}

// Waits until the check passes; a check that never passes fails with its own message.
export function until(check: () => void): Promise<void> {
  return vi.waitFor(check, { interval: 20 });
}

interface Database {
  exec(sql: string): void;
  prepare(sql: string): {
    all(...params: unknown[]): Record<string, unknown>[];
    get(...params: unknown[]): Record<string, unknown> | undefined;
  };
  close(): void;
}

// The service's own SQLite library, to make fixtures and read back what the viewer wrote.
export function openDatabase(file: string, options: { readonly?: boolean } = {}): Database {
  const Sqlite = createRequire(path.join(SERVICE_DIR, 'package.json'))('better-sqlite3') as new (
    file: string,
    options?: { readonly?: boolean },
  ) => Database;
  return new Sqlite(file, options);
}

export function withDatabase<T>(file: string, fn: (db: Database) => T): T {
  const db = openDatabase(file);
  try {
    return fn(db);
  } finally {
    db.close();
  }
}

type UrlMatch = (url: string) => boolean;
const any: UrlMatch = () => true;

// Records the page's requests to the service and when their answers were read; with `hold`,
// every answer waits until the test releases it, so that real answers arrive in an order
// the test chooses.
export interface AnswerLog {
  sent(match?: UrlMatch): number;
  read(match?: UrlMatch): number;
  held(match?: UrlMatch): number;
  release(match?: UrlMatch): void;
}

export function logAnswers({ hold = false } = {}): AnswerLog {
  const realFetch = globalThis.fetch;
  const sent: string[] = [];
  const read: string[] = [];
  const waiting: { url: string; resume: () => void }[] = [];
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    sent.push(url);
    const answer = await realFetch(input, init);
    if (hold) await new Promise<void>((resume) => waiting.push({ url, resume }));
    const json = answer.json.bind(answer);
    answer.json = async () => {
      const value: unknown = await json();
      read.push(url);
      return value;
    };
    return answer;
  });
  return {
    sent: (match = any) => sent.filter(match).length,
    read: (match = any) => read.filter(match).length,
    held: (match = any) => waiting.filter((w) => match(w.url)).length,
    release(match = any) {
      for (const w of waiting.filter((w) => match(w.url))) {
        waiting.splice(waiting.indexOf(w), 1);
        w.resume();
      }
    },
  };
}
