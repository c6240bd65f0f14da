// The code module's editing pane in the real shell: real key presses type into the code and Markdown
// editors and Ctrl+S writes the file to disk, a Markdown file link opens its file, a JSON cell edited
// and saved lands in the file at that cell alone, a JSON file that does not parse shows where, auto-save
// follows its mode, a terminal tab pops out into a window of its own, and a terminal handed back arrives
// as the split terminal. Closing a modified tab, Ctrl+Q and the window manager's close ask about unsaved
// edits first, and a page that no longer answers does not keep the window open.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ShellRun, isAlive, until, DEADLINE_MS, TEST_MS } from '../support/shell.js';
import { evalInPage, request, screenshot as takeScreenshot } from '../support/http.js';
import { pageRunner } from '../support/page.js';

const ENV = 'env-editor';
const PEOPLE = '[\n\t{"name": "bob", "age": 30, "id": 12345678901234567890},\n\t{"name": "alice", "age": 5, "price": 1.10}\n]';
const REPO = { path: ENV, name: 'editor', isGitRepo: true, environmentId: ENV };
const SHOTS = '/tmp/quorvel-e2e-shots';
let shell;
let dir;
let inPage;

let bin;

const onDisk = (file) => fs.readFileSync(path.join(dir, file), 'utf8');
// What the desktop's opener was asked to open.
const opened = () => {
  try {
    return fs.readFileSync(path.join(bin, 'opened.txt'), 'utf8').split('\n').filter(Boolean);
  } catch {
    return [];
  }
};

// Types text with real key presses into the focused main window.
async function typeKeys(text, on = shell) {
  const id = await on.mainWindowId();
  on.xdotool('windowactivate', '--sync', id);
  on.xdotool('type', '--delay', '30', '--clearmodifiers', text);
}

// Opens the file and puts the keyboard into its editor, at the end of the text.
async function editFile(file, on = shell, run = inPage) {
  const shown = await run(`
    await store.openFile(${JSON.stringify(ENV)}, ${JSON.stringify(file)});
    await until(() => document.querySelector('.cm-content'));
    document.querySelector('.cm-content').focus();
    return document.querySelector('.cm-content').textContent;
  `);
  await on.press('ctrl+End');
  return shown;
}

// Where the page's own coordinates start in the main window, found from where two real pointer moves land
// in it: the page also sees moves it makes up itself at the pointer's old place (after a dialog comes or
// goes), so the pair of moves 60, 30 apart is what counts. The web process folds moves that come close
// together into one, so the second goes only once the first has been seen; a pair that was folded all the
// same is tried again.
async function pageOrigin(id, on, run) {
  await run(`
    window.__pointer = [];
    if (!window.__pointerWatched) window.addEventListener('mousemove', (e) => window.__pointer.push([e.clientX, e.clientY]), true);
    window.__pointerWatched = true;
    return true;`);
  const deadline = Date.now() + DEADLINE_MS;
  while (Date.now() < deadline) {
    on.xdotool('mousemove', '--window', id, '100', '100');
    await run(`for (let t = 0; t < 20 && !window.__pointer.length; t++) await sleep(100); return true;`);
    on.xdotool('mousemove', '--window', id, '160', '130');
    const landed = await run(`
      const pair = () => {
        const seen = window.__pointer;
        for (let j = 1; j < seen.length; j++)
          for (let i = 0; i < j; i++) if (seen[j][0] - seen[i][0] === 60 && seen[j][1] - seen[i][1] === 30) return seen[j];
        return null;
      };
      for (let t = 0; t < 20 && !pair(); t++) await sleep(100);
      const landed = pair();
      window.__pointer = [];
      return landed;`);
    if (landed) return { x: 160 - landed[0], y: 130 - landed[1] };
  }
  throw new Error('no pair of pointer moves reached the page');
}

// Clicks the first element matching the selector with the real pointer (button 1, or 2 for the middle
// one), at its middle, once it has stopped moving.
async function clickElement(selector, { double = false, button = 1, on = shell, run = inPage } = {}) {
  const spot = await run(`
    const el = await find(${JSON.stringify(selector)});
    el.scrollIntoView({ block: 'center' });
    // Where it stays: a dialog moves into place as it opens.
    let r = null;
    await until(() => {
      const now = el.getBoundingClientRect();
      const still = r && now.left === r.left && now.top === r.top && now.width === r.width;
      r = now;
      return still;
    });
    return { x: Math.round(r.left + Math.min(r.width / 2, 20)), y: Math.round(r.top + r.height / 2) };
  `);
  const id = await on.mainWindowId();
  on.xdotool('windowactivate', '--sync', id);
  const origin = await pageOrigin(id, on, run);
  const x = spot.x + origin.x;
  const y = spot.y + origin.y;
  on.xdotool('mousemove', '--window', id, String(x), String(y), 'click', ...(double ? ['--repeat', '2', '--delay', '80'] : []), String(button));
}

// A shell on a fresh home with the editor's files, its repository chosen and the code module shown.
// Only one runs at a time: they share the service's and the automation server's ports.
async function openEditorShell() {
  const run = await ShellRun.start({ env: { PORT: undefined, PATH: `${bin}:${process.env.PATH}` } });
  try {
    return await prepareEditor(run);
  } catch (err) {
    await endShell(run);
    throw err;
  }
}

async function prepareEditor(run) {
  const page = pageRunner(run);
  await run.ready();
  const files = path.join(run.home, 'Quorvel', ENV);
  fs.mkdirSync(path.join(files, 'src'), { recursive: true });
  fs.writeFileSync(path.join(files, 'src', 'app.ts'), 'export const app = 1;\n');
  fs.writeFileSync(path.join(files, 'notes.txt'), 'notes\n');
  fs.mkdirSync(path.join(files, 'docs'));
  fs.writeFileSync(path.join(files, 'docs', 'guide.md'), '# Guide\n\nSee [the notes](../notes.txt) and [the site](https://example.com/docs).\n');
  fs.writeFileSync(path.join(files, 'people.json'), PEOPLE);
  fs.writeFileSync(path.join(files, 'broken.json'), '{\n  "name": "app"\n  "private": true\n}\n');
  const ready = await page(`
    await global.init();
    await global.setRepository(${JSON.stringify(REPO)});
    return until(() => store.isInitialized && document.querySelector('[data-view="code-main"]'));
  `);
  assert.equal(ready, true);
  return { shell: run, inPage: page, dir: files };
}

// Killing a shell leaves the service it started running (and holding our pipes): end it too.
async function endShell(run) {
  const service = run?.serviceChildPid();
  await run?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
}

before(async () => {
  // The desktop's opener is a stand-in that writes down what it was asked to open.
  bin = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvel-e2e-opener-'));
  fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(bin, 'opened.txt')}'\n`);
  fs.chmodSync(path.join(bin, 'xdg-open'), 0o755);
  ({ shell, inPage, dir } = await openEditorShell());
});

after(async () => {
  await endShell(shell);
  if (bin) fs.rmSync(bin, { recursive: true, force: true });
});

test('real key presses type into the editor and Ctrl+S writes the file to disk', async () => {
  await inPage(`store.setAutoSaveMode('off'); return true;`);
  assert.equal(await editFile('src/app.ts'), 'export const app = 1;');
  await typeKeys('// typed by keys');
  const typed = 'export const app = 1;\n// typed by keys';
  assert.deepEqual(await inPage(`await until(() => store.activeFile.content === ${JSON.stringify(typed)}); return store.activeFile.content;`), typed);
  assert.equal(onDisk('src/app.ts'), 'export const app = 1;\n', 'nothing is written before the save key');

  await shell.press('ctrl+s');
  assert.ok(await until(() => onDisk('src/app.ts') === typed, DEADLINE_MS), onDisk('src/app.ts'));
  assert.deepEqual(await inPage(`await until(() => !store.activeFile.isModified); return [store.activeFile.isModified, !!document.querySelector('[data-test="modified-dot"]')];`), [false, false]);

  const shot = await takeScreenshot();
  assert.equal(shot.status, 200);
  fs.mkdirSync(SHOTS, { recursive: true });
  fs.writeFileSync(path.join(SHOTS, 'code-editor.png'), shot.buffer);
});

test('real key presses type into a Markdown file, Ctrl+S writes it, and a file link opens its file', async () => {
  await inPage(`store.setAutoSaveMode('off'); return true;`);
  const shown = await inPage(`
    await store.openFile(${JSON.stringify(ENV)}, 'docs/guide.md');
    await find('.markdown-rich-editor .ProseMirror p');
    document.querySelector('.markdown-rich-editor .ProseMirror').focus();
    return document.querySelector('.markdown-rich-editor .ProseMirror').innerText.trim();
  `);
  assert.equal(shown, 'Guide\n\nSee the notes and the site.');
  await shell.press('ctrl+End');
  await shell.press('Return');
  await typeKeys('Typed by keys');
  assert.ok(await inPage(`return until(() => store.activeFile.content.includes('Typed by keys'));`));
  assert.equal(onDisk('docs/guide.md'), '# Guide\n\nSee [the notes](../notes.txt) and [the site](https://example.com/docs).\n', 'nothing is written before the save key');
  await shell.press('ctrl+s');
  assert.ok(await until(() => onDisk('docs/guide.md') === '# Guide\n\nSee [the notes](../notes.txt) and [the site](https://example.com/docs).\n\nTyped by keys', DEADLINE_MS), onDisk('docs/guide.md'));

  const page = await inPage(`return location.href;`);
  // A web link opens a tab of the browser module; the page itself stays, and nothing reaches the desktop.
  await clickElement('.markdown-rich-editor .ProseMirror a[href^="https:"]');
  const browsed = await inPage(`
    const browser = pinia._s.get('browser');
    await until(() => browser?.tabs.some((tab) => tab.url === 'https://example.com/docs'));
    const urls = browser.tabs.map((tab) => tab.url);
    document.querySelector('[data-module="code"]').click();
    await until(() => document.querySelector('.markdown-rich-editor .ProseMirror a[href="../notes.txt"]'));
    return [location.href, store.activeFilePath, urls.includes('https://example.com/docs')];`);
  assert.deepEqual(browsed, [page, 'docs/guide.md', true]);
  assert.deepEqual(opened(), []);

  await clickElement('.markdown-rich-editor .ProseMirror a[href="../notes.txt"]');
  assert.deepEqual(
    await inPage(`await until(() => store.activeFilePath === 'notes.txt' && document.querySelector('.cm-content')); return [store.activeFilePath, document.querySelector('.cm-content').textContent];`),
    ['notes.txt', 'notes'],
  );
});

test('a JSON cell edited with real keys and saved lands in the file', async () => {
  await inPage(`
    await store.openFile(${JSON.stringify(ENV)}, 'people.json');
    await find('.json-table-viewer tbody tr');
    return true;
  `);
  await clickElement('.json-table-viewer tbody tr:first-child td:nth-child(3)', { double: true });
  assert.ok(await inPage(`return until(() => document.activeElement?.classList.contains('json-table-viewer__edit'));`));
  await shell.press('ctrl+a');
  await typeKeys('31');
  await shell.press('Return');
  assert.ok(await inPage(`return until(() => store.activeFile.isModified && document.querySelector('[data-tab-path="people.json"] [data-test="modified-dot"]'));`));
  await clickElement('.json-table-viewer__toolbar .q-btn.bg-primary');
  // A write empties the file before it fills it: the text is awaited whole.
  const edited = PEOPLE.replace('"age": 30', '"age": 31');
  assert.ok(await until(() => onDisk('people.json') === edited, DEADLINE_MS), onDisk('people.json'));
  assert.equal(await inPage(`return until(() => !store.activeFile.isModified);`), true);
  const shot = await takeScreenshot();
  fs.writeFileSync(path.join(SHOTS, 'code-editor-json.png'), shot.buffer);
});

test('a JSON file that does not parse opens in the code editor with its error marked on its line', async () => {
  // WebKit's parse errors name no position: the mark is put where the error is all the same.
  const marked = await inPage(`
    await store.openFile(${JSON.stringify(ENV)}, 'broken.json');
    await find('.cm-lint-marker-error');
    return (await find('.cm-line:has(.cm-lintPoint-error, .cm-lintRange-error)')).textContent;
  `);
  assert.equal(marked, '  "private": true');
  // The marks draw no image that would keep a page capture from being read back.
  const shot = await takeScreenshot();
  assert.equal(shot.status, 200, shot.text);
  fs.writeFileSync(path.join(SHOTS, 'code-editor-json-error.png'), shot.buffer);
});

test('auto-save after a delay writes what the keys typed', async () => {
  await inPage(`store.setAutoSaveMode('afterDelay'); store.setAutoSaveDelay(500); return true;`);
  await editFile('notes.txt');
  await typeKeys('more');
  assert.ok(await until(() => onDisk('notes.txt') === 'notes\nmore', DEADLINE_MS), onDisk('notes.txt'));
});

// The shell labels the windows a page opens itself; the page finds the pop-out again by its window name.
test('a popped-out terminal tab opens window "terminal-<id>" on the pop-out page and leaves the strip', async () => {
  // The click goes in a script of its own: a script run from outside counts as the user's gesture only for
  // a moment, and a window opens only on a gesture.
  const { id, before } = await inPage(`
    const before = (await window.__ZELVO__.core.invoke('plugin:window|get_all_windows')).length;
    const session = terminals.createSession({ environmentId: ${JSON.stringify(ENV)}, name: 'Popped' });
    store.openTerminalTab({ sessionId: session.id, tmuxSessionId: session.tmuxSessionId, name: session.name });
    await until(() => document.querySelector('[data-tab-id="' + session.id + '"] [aria-label="Pop out to new window"]'));
    return { id: session.id, before };
  `);
  await inPage(`document.querySelector('[data-tab-id="${id}"] [aria-label="Pop out to new window"]').click(); return true;`);
  const popped = await inPage(`
    const windows = () => window.__ZELVO__.core.invoke('plugin:window|get_all_windows');
    const before = ${before};
    const session = terminals.sessions.find((s) => s.id === ${JSON.stringify(id)});
    await until(async () => (await windows()).length > before);
    const named = window.open('', 'terminal-' + session.id);
    await until(() => named.location.pathname === '/terminal-popup');
    return {
      opened: (await windows()).length - before,
      page: named.location.pathname + named.location.search,
      expected: '/terminal-popup?sessionId=' + session.id + '&name=Popped&environmentId=${ENV}&tmuxSessionId=' + session.tmuxSessionId,
      name: named.name,
      wanted: 'terminal-' + session.id,
      tabs: store.terminalTabs.length,
      inStrip: !!document.querySelector('[data-tab-id="' + session.id + '"]'),
    };
  `);
  assert.equal(popped.opened, 1, JSON.stringify(popped));
  assert.deepEqual([popped.page, popped.name, popped.tabs, popped.inStrip], [popped.expected, popped.wanted, 0, false]);
  // The page knows of the window before the X server has mapped it, and the window takes the pop-out
  // page's title once that page has loaded, which may be before or after it is mapped.
  let sizes = [];
  const windowSizes = () =>
    shell
      .xdotool('search', '--onlyvisible', '--name', '^(Quorvel|Terminal: Popped)$')
      .split('\n')
      .map((id) => /WIDTH=(\d+)\s+HEIGHT=(\d+)/.exec(shell.xdotool('getwindowgeometry', '--shell', id)).slice(1).join('x'));
  const shown = () => {
    try {
      return (sizes = windowSizes()).includes('800x600');
    } catch {
      return false; // a window went between the search and its geometry
    }
  };
  assert.ok(await until(shown, DEADLINE_MS), `a window of 800x600 among ${sizes}`);
});

test('a terminal handed back arrives as the split terminal; an event without both ids changes nothing', async () => {
  const emit = (payload) => `window.__ZELVO__.core.invoke('plugin:event|emit', { event: 'terminal-pop-back', payload: ${JSON.stringify(payload)} })`;
  const from = shell.stdout.lines.length;
  await inPage(`await ${emit({ tmuxSessionId: 'sess-back', name: 'Back' })}; return true;`);
  const received = await shell.stdout.waitFor('[CodeMain] Received terminal-pop-back event: ', DEADLINE_MS, from);
  assert.deepEqual(JSON.parse(received.slice(received.indexOf('{'))), { tmuxSessionId: 'sess-back', name: 'Back' });
  // The event has been handled by the time its line is out: it changed nothing.
  assert.equal(await inPage(`return store.splitViewEnabled;`), false);

  const split = await inPage(`
    await ${emit({ tmuxSessionId: 'sess-back', environmentId: ENV, name: 'Back' })};
    await until(() => store.splitViewEnabled && document.querySelector('[data-pane="split-terminal"] .terminal-pane'));
    return [store.splitTerminalTmuxId, store.splitTerminalName];
  `);
  assert.deepEqual(split, ['sess-back', 'Back']);
  const shot = await takeScreenshot();
  fs.writeFileSync(path.join(SHOTS, 'code-editor-split.png'), shot.buffer);
});

const QUESTION = '[data-test="unsaved-changes-dialog"]';

// The files the question about unsaved edits names, once it is shown and has moved into place.
const askedAbout = (run = inPage) =>
  run(`
    const dialog = await find('${QUESTION}');
    await until(() => !document.querySelector('.q-dialog [class*="q-transition--"]'));
    return [...dialog.querySelectorAll('[data-test="unsaved-files"] li')].map((li) => li.textContent.trim());`);

// Answers the question with a real click on one of its buttons, and waits until it has gone.
async function answer(choice, on = shell, run = inPage) {
  await clickElement(`${QUESTION} [data-answer="${choice}"]`, { on, run });
  assert.equal(await run(`return until(() => !document.querySelector('${QUESTION}'));`), true, `${choice} closes the question`);
}

const tabState = (file, run = inPage) =>
  run(`const tab = store.openFiles.find((f) => f.path === ${JSON.stringify(file)}); return tab ? [tab.content, tab.isModified] : null;`);

test("closing a modified tab by its close button or the middle button asks first: Cancel keeps it, Save writes it, Don't Save drops the edits", async () => {
  await inPage(`store.setAutoSaveMode('off'); return true;`);
  fs.writeFileSync(path.join(dir, 'close-me.txt'), 'kept\n');
  const closeButton = '[data-tab-path="close-me.txt"] [aria-label="Close"]';
  await editFile('close-me.txt');
  await typeKeys('typed');
  assert.ok(await inPage(`return until(() => store.activeFile.content === 'kept\\ntyped');`));

  await clickElement(closeButton);
  assert.deepEqual(await askedAbout(), ['close-me.txt']);
  const shot = await takeScreenshot();
  fs.writeFileSync(path.join(SHOTS, 'code-editor-unsaved.png'), shot.buffer);
  await answer('cancel');
  assert.deepEqual(await tabState('close-me.txt'), ['kept\ntyped', true]);
  assert.equal(onDisk('close-me.txt'), 'kept\n');

  await clickElement('[data-tab-path="close-me.txt"]', { button: 2 });
  assert.deepEqual(await askedAbout(), ['close-me.txt']);
  await answer('save');
  assert.ok(await until(() => onDisk('close-me.txt') === 'kept\ntyped', DEADLINE_MS), onDisk('close-me.txt'));
  assert.ok(await inPage(`return until(() => !store.openFiles.some((f) => f.path === 'close-me.txt'));`));

  await editFile('close-me.txt');
  await typeKeys(' and dropped');
  assert.ok(await inPage(`return until(() => store.activeFile.content === 'kept\\ntyped and dropped');`));
  await clickElement(closeButton);
  assert.deepEqual(await askedAbout(), ['close-me.txt']);
  await answer('discard');
  assert.equal(await tabState('close-me.txt'), null);
  assert.equal(onDisk('close-me.txt'), 'kept\ntyped');
});

// Quitting ends this file's shared shell: this test comes after every other one that uses it.
test('Ctrl+Q with modified tabs asks once, naming them: Cancel keeps the window, Save writes them and quits', { timeout: TEST_MS }, async () => {
  await inPage(`store.setAutoSaveMode('off'); return true;`);
  const app = onDisk('src/app.ts');
  const notes = onDisk('notes.txt');
  // Each file's keys have all arrived before the next file takes the keyboard.
  await editFile('src/app.ts');
  await typeKeys('// before quitting');
  assert.ok(await inPage(`return until(() => store.activeFile.content === ${JSON.stringify(`${app}// before quitting`)});`));
  await editFile('notes.txt');
  await typeKeys('quit');
  assert.ok(await inPage(`return until(() => store.activeFile.content === ${JSON.stringify(`${notes}quit`)});`));

  await shell.press('ctrl+q');
  assert.deepEqual(await askedAbout(), ['src/app.ts', 'notes.txt']);
  await answer('cancel');
  // The window stays, with the text in its tabs.
  assert.deepEqual(await tabState('notes.txt'), [`${notes}quit`, true]);
  assert.equal(shell.proc.exitCode, null);
  assert.ok(!shell.stdout.has('Stopping backend...'));
  assert.deepEqual([onDisk('src/app.ts'), onDisk('notes.txt')], [app, notes]);

  await shell.press('ctrl+q');
  assert.deepEqual(await askedAbout(), ['src/app.ts', 'notes.txt']);
  await clickElement(`${QUESTION} [data-answer="save"]`);
  await shell.stdout.waitFor('Stopping backend...', DEADLINE_MS);
  assert.equal((await shell.exitStatus()).code, 0);
  assert.deepEqual([onDisk('src/app.ts'), onDisk('notes.txt')], [`${app}// before quitting`, `${notes}quit`]);
});

// A shell of its own with `text` typed into notes.txt and auto-save off. The shared shell has quit in the
// Ctrl+Q test; should that have failed, it is ended here, as the two would share the ports.
async function shellWithTypedNotes(text) {
  await endShell(shell);
  const other = await openEditorShell();
  try {
    await other.inPage(`store.setAutoSaveMode('off'); return true;`);
    await editFile('notes.txt', other.shell, other.inPage);
    await typeKeys(text, other.shell);
    assert.ok(await other.inPage(`return until(() => store.activeFile.content === ${JSON.stringify(`notes\n${text}`)});`));
    return other;
  } catch (err) {
    await endShell(other.shell);
    throw err;
  }
}

test("the window manager's close asks too: Cancel keeps the window, Don't Save closes it and writes nothing", { timeout: TEST_MS }, async () => {
  const other = await shellWithTypedNotes('closing');
  try {
    const { shell: run, inPage: page } = other;
    await run.press('alt+F4');
    assert.deepEqual(await askedAbout(page), ['notes.txt']);
    await answer('cancel', run, page);
    assert.deepEqual(await tabState('notes.txt', page), ['notes\nclosing', true]);
    assert.equal(run.proc.exitCode, null);

    await run.press('alt+F4');
    assert.deepEqual(await askedAbout(page), ['notes.txt']);
    await clickElement(`${QUESTION} [data-answer="discard"]`, { on: run, run: page });
    await run.stdout.waitFor('Stopping backend...', DEADLINE_MS);
    assert.equal((await run.exitStatus()).code, 0);
    assert.equal(fs.readFileSync(path.join(other.dir, 'notes.txt'), 'utf8'), 'notes\n');
  } finally {
    await endShell(other.shell);
  }
});

test('a page that no longer answers does not keep the window open', { timeout: TEST_MS }, async () => {
  const other = await shellWithTypedNotes('stuck');
  try {
    const { shell: run } = other;
    // The page's script runs for ever from its next turn on. Its line is posted by a request that has
    // been answered before the loop starts, so a close asked for after the line meets a page that hangs.
    await evalInPage(`setTimeout(() => {
      const post = new XMLHttpRequest();
      post.open('POST', 'http://127.0.0.1:4446/log', false);
      post.setRequestHeader('Content-Type', 'application/json');
      post.send(JSON.stringify({ level: 'log', message: '[E2E] hanging' }));
      for (;;) {}
    }, 0);`);
    await run.stdout.waitFor('[page:log] [E2E] hanging', DEADLINE_MS);

    await run.press('alt+F4');
    await run.stderr.waitFor('The page did not answer whether it may close (no answer within the deadline); closing', DEADLINE_MS);
    await run.stdout.waitFor('Stopping backend...', DEADLINE_MS);
    assert.equal((await run.exitStatus()).code, 0);
  } finally {
    await endShell(other.shell);
  }
});
