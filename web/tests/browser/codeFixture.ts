// A real git working copy in the service's HOME, and the page chosen onto it, for the code module's tests.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import type { Page } from 'playwright-core';
import type { PageHarness } from './harness';

const IDENTITY = {
  GIT_AUTHOR_NAME: 'Ada',
  GIT_AUTHOR_EMAIL: 'ada@example.com',
  GIT_COMMITTER_NAME: 'Ada',
  GIT_COMMITTER_EMAIL: 'ada@example.com',
};

export interface WorkingCopy {
  id: string;
  dir: string;
  git: (...args: string[]) => string;
  write: (path: string, content: string | Buffer) => void;
}

/** An environment folder `$HOME/Quorvel/<id>` holding a fresh repository on branch main. */
export function makeWorkingCopy(h: PageHarness, id: string): WorkingCopy {
  const dir = join(h.service.home, 'Quorvel', id);
  mkdirSync(dir, { recursive: true });
  const git = (...args: string[]) =>
    execFileSync('git', ['-c', 'init.defaultBranch=main', ...args], {
      cwd: dir,
      env: { ...process.env, ...IDENTITY, HOME: h.service.home },
      encoding: 'utf8',
    });
  const write = (path: string, content: string | Buffer) => {
    mkdirSync(dirname(join(dir, path)), { recursive: true });
    writeFileSync(join(dir, path), content);
  };
  git('init', '-q');
  return { id, dir, git, write };
}

/** Runs code in the page with the code store (`store`) and the selection (`global`) at hand. */
export function inStores<T>(page: Page, body: string, arg?: unknown): Promise<T> {
  return page.evaluate(
    async ({ body, arg }) => {
      const pinia = (
        document.querySelector('#q-app') as unknown as {
          __vue_app__: { config: { globalProperties: { $pinia: { _s: Map<string, unknown> } } } };
        }
      ).__vue_app__.config.globalProperties.$pinia;
      const store = pinia._s.get('code-module');
      const global = pinia._s.get('global');
      return new Function('store', 'global', 'arg', `return (async () => { ${body} })()`)(store, global, arg);
    },
    { body, arg },
  );
}

/** Opens the page and chooses the working copy as the current repository, on branch main. */
export async function openOnWorkingCopy(h: PageHarness, copy: WorkingCopy): Promise<void> {
  await h.open('/');
  await h.page.locator('[data-module="code"]').waitFor();
  await h.page.waitForFunction(() => {
    const app = document.querySelector('#q-app') as unknown as {
      __vue_app__?: { config: { globalProperties: { $pinia?: { _s: Map<string, unknown> } } } };
    };
    return app.__vue_app__?.config.globalProperties.$pinia?._s.has('code-module');
  });
  await inStores(
    h.page,
    `await global.setRepository({ path: arg, name: arg, isGitRepo: true, environmentId: arg });
     global.setBranch({ name: 'main' });`,
    copy.id,
  );
  await h.page.locator('.file-tree').waitFor();
}

/** The data-path of every row shown, in order, below the element matched by `within`. */
export function rowPaths(page: Page, within = '.file-tree'): Promise<string[]> {
  return page.locator(`${within} .file-tree-node`).evaluateAll((nodes) => nodes.map((n) => n.getAttribute('data-path') ?? ''));
}

export const row = (page: Page, path: string) => page.locator(`.file-tree-node[data-path="${path}"] > .tree-item`);

/** The text of the notices on screen, newest last. */
export const notices = (page: Page) => page.locator('.q-notification__message').allInnerTexts();

/** The value stored under a settings key, read from the service's database as the page reads it. */
export function storedSetting(page: Page, key: string): Promise<unknown> {
  return page.evaluate(async (key) => {
    const response = await fetch('http://localhost:4446/db/query', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-User-Id': 'default' },
      body: JSON.stringify({ sql: 'SELECT value FROM settings WHERE key = ?', params: [key] }),
    });
    const { rows } = (await response.json()) as { rows: Array<{ value: string }> };
    return rows.length ? JSON.parse(rows[0]!.value) : undefined;
  }, key);
}
