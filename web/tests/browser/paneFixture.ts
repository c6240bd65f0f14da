// An environment made through the real service, selected as the current repository of the built
// page, with the page's stores at hand for the pane tests.
import type { Page } from 'playwright-core';
import { SERVICE_PORT } from './harness';

const SERVICE = `http://127.0.0.1:${SERVICE_PORT}`;

async function post(path: string, body: unknown): Promise<void> {
  const answer = await fetch(SERVICE + path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!answer.ok) throw new Error(`${path}: ${answer.status} ${await answer.text()}`);
}

/** An environment holding `files` (path → text). */
export async function createEnvironment(id: string, files: Record<string, string>): Promise<void> {
  await post('/containers', { projectId: id });
  for (const [path, content] of Object.entries(files)) await post(`/files/${id}/write`, { path, content });
}

/** Runs `body` in the page with `code` (the code store), `global` and `terminals` in scope. */
export function inPage<T>(page: Page, body: string, arg?: unknown): Promise<T> {
  return page.evaluate(
    async ({ body, arg }) => {
      const pinia = (document.querySelector('#q-app') as unknown as { __vue_app__: any }).__vue_app__.config.globalProperties
        .$pinia;
      const stores = { code: pinia._s.get('code-module'), global: pinia._s.get('global'), terminals: pinia._s.get('terminal') };
      return new Function('code', 'global', 'terminals', 'arg', `return (async () => { ${body} })()`)(
        stores.code,
        stores.global,
        stores.terminals,
        arg,
      );
    },
    { body, arg },
  );
}

/** Opens the page and selects the environment as the current repository; resolves once the store is set up. */
export async function openWithEnvironment(page: Page, origin: string, environmentId: string): Promise<void> {
  await page.goto(origin + '/', { waitUntil: 'load' });
  await page.waitForFunction(() => {
    const app = (document.querySelector('#q-app') as unknown as { __vue_app__?: any }).__vue_app__;
    return app?.config.globalProperties.$pinia?._s.has('code-module') && app.config.globalProperties.$pinia._s.has('global');
  });
  await page.locator('[data-module="code"]').waitFor();
  await inPage(
    page,
    `await global.setRepository({ path: arg, name: arg, isGitRepo: true, environmentId: arg });
     for (let i = 0; i < 200 && !(code.isInitialized && code.currentProjectId === arg); i++) await new Promise((r) => setTimeout(r, 50));
     if (!code.isInitialized) throw new Error('the code store was not set up: ' + code.error);`,
    environmentId,
  );
  await page.locator('[data-view="code-main"]').waitFor();
}
