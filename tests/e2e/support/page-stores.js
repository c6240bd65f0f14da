// Runs page code in the shell's main window with the page's stores at hand (`store` is the code store,
// `global` the selection, `terminals` the terminal store) and returns what it logs under a tag of its own.
import { evalInPage } from './http.js';

export function pageStores(shell, name) {
  let calls = 0;
  return async function inPage(body, timeoutMs = 20000) {
    const tag = `[E2E] ${name} ${++calls}`;
    const from = shell.stdout.lines.length;
    await evalInPage(
      `const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia;
       const until = async (check, ms = 15000) => {
         for (const start = Date.now(); Date.now() - start < ms; await new Promise((r) => setTimeout(r, 100))) {
           if (await check()) return true;
         }
         return false;
       };
       await until(() => pinia._s.get('code-module') && pinia._s.get('global'));
       const store = pinia._s.get('code-module');
       const global = pinia._s.get('global');
       const terminals = pinia._s.get('terminal');
       let result;
       try { result = await (async () => { ${body} })(); } catch (e) { result = { thrown: String(e && e.message || e) }; }
       console.log(${JSON.stringify(tag)} + ' ' + JSON.stringify(result));`,
    );
    const line = await shell.stdout.waitFor(`${tag} `, timeoutMs, from);
    return JSON.parse(line.slice(line.indexOf(tag) + tag.length + 1));
  };
}
