// The viewers mounted in happy-dom against the real workspace service: a project folder in
// the service's temporary HOME, files made by the test, and waiting on what is drawn.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { vi } from 'vitest';
import { mount } from '@vue/test-utils';
import { Quasar } from 'quasar';
import type { Component } from 'vue';
import { startWorkspaceService, type RunningService } from '../../../tests/unit/services/workspace-service';

export { serviceAvailable } from '../../../tests/unit/services/workspace-service';

const SERVICE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../backend/services/native-backend');

export interface ViewerService {
  service: RunningService;
  url: string;
  projectId: string;
  root: string;
  file(name: string): string;
}

export async function startViewerService(projectId = 'viewers'): Promise<ViewerService> {
  const service = await startWorkspaceService(location.origin);
  const root = path.join(service.home, 'Quorvel', projectId);
  fs.mkdirSync(root, { recursive: true });
  return { service, url: `http://localhost:${service.port}`, projectId, root, file: (name) => path.join(root, name) };
}

export function mountViewer<C extends Component>(component: C, props: Record<string, unknown>) {
  return mount(component, { props, attachTo: document.body, global: { plugins: [Quasar] } });
}

// Waits until the check passes; a check that never passes fails with its own message.
export function until(check: () => void): Promise<void> {
  return vi.waitFor(check, { timeout: 15_000, interval: 20 });
}

interface Database {
  exec(sql: string): void;
  prepare(sql: string): { all(...params: unknown[]): Record<string, unknown>[]; get(...params: unknown[]): Record<string, unknown> | undefined };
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

// Holds back the answers of requests whose address matches until `release` runs: the real
// answers, in an order the test chooses.
export function holdAnswers(match: (url: string) => boolean): { release: () => void; held: () => number } {
  const realFetch = globalThis.fetch;
  const waiting: (() => void)[] = [];
  let released = false;
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const response = await realFetch(input, init);
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    if (!released && match(url)) await new Promise<void>((resume) => waiting.push(resume));
    return response;
  });
  return {
    release() {
      released = true;
      for (const resume of waiting.splice(0)) resume();
    },
    held: () => waiting.length,
  };
}
