// Runs page code in the shell's main window with the stores (`store` the code store, `global` the
// selection, `terminals` the terminal store) and a few DOM helpers at hand, and returns what it answers. The answer travels as a console line under a tag of its own (the page's console
// reaches the service log, which the shell prints).
import { evalInPage } from './http.js';
import { DEADLINE_MS } from './shell.js';

const PRELUDE = `
  const pinia = document.querySelector('#q-app').__vue_app__.config.globalProperties.$pinia;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (check, ms = ${DEADLINE_MS}) => {
    for (const start = Date.now(); Date.now() - start < ms; await sleep(100)) {
      if (await check()) return true;
    }
    console.warn('[E2E] a wait in the page ran out after ' + ms + ' ms: ' + String(check).slice(0, 160));
    return false;
  };
  // The first element matching the selector (and holding the text, when given), once it is there.
  const find = async (selector, text) => {
    let found = null;
    await until(() => (found = [...document.querySelectorAll(selector)].find((el) => text === undefined || el.textContent.includes(text))));
    if (!found) throw new Error('nothing matches ' + selector + (text ? ' with ' + text : ''));
    return found;
  };
  const fill = (input, value) => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  // A value of the settings table as the service holds it now (JSON text parsed), or undefined.
  const stored = async (key) => {
    const answer = await fetch('http://localhost:4446/db/query', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-User-Id': 'default' },
      body: JSON.stringify({ sql: 'SELECT value FROM settings WHERE key = ?', params: [key] }),
    }).then((r) => r.json());
    return answer.rows?.[0] ? JSON.parse(answer.rows[0].value) : undefined;
  };
  const rightClick = (el) => el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 }));
  await until(() => pinia._s.get('code-module') && pinia._s.get('global'));
  const store = pinia._s.get('code-module');
  const global = pinia._s.get('global');
  const terminals = pinia._s.get('terminal');
`;

// `prelude`: the declarations the bodies find at hand, in place of the code-module ones above;
// `timeoutMs`: how long a call waits for its answer unless it says otherwise.
export function pageRunner(shell, { prelude = PRELUDE, timeoutMs: defaultTimeout = 2 * DEADLINE_MS } = {}) {
  let calls = 0;
  return async function inPage(body, timeoutMs = defaultTimeout) {
    const tag = `[E2E] page ${++calls}`;
    const from = shell.stdout.lines.length;
    await evalInPage(
      `${prelude}
       let result;
       try { result = await (async () => { ${body} })(); } catch (e) { result = { thrown: String(e && e.message || e) }; }
       console.log(${JSON.stringify(tag)} + ' ' + JSON.stringify(result === undefined ? null : result));`,
    );
    const line = await shell.stdout.waitFor(`${tag} `, timeoutMs, from);
    return JSON.parse(line.slice(line.indexOf(tag) + tag.length + 1));
  };
}
