// A large repository of git's own shape in the real shell: about 4,800 files (a folder t/ of 1,197 entries,
// a 7,000-line C file) with 3,000 commits of history, made with git fast-import into the offline code
// host's repository folder and cloned from there into two environments. The service already runs.
// Four figures, each against its floor, side by side in one run:
//   launch to a usable explorer (the repository chosen, its rows drawn) / the bare window's start plus the
//   service's answer for the tree, and, shown beside it, the launch until the switch has settled (the tab
//   the project kept open is open again too);
//   expanding t/ until its rows are drawn / the service's answer for the tree of t/;
//   opening the 7,000-line file until its first line is drawn / the service's answer for the file, and / a
//   bare CodeMirror page (state and view only) in the bare window, reading and showing the same file, and /
//   the same bare page with CodeMirror's own C grammar and default highlight style, and / with the code
//   editor's own parts (the median of five opens, and the first open set against the bare window's first);
//   switching to the other repository until its rows are drawn / the service's answer for its tree.
// Usage: node bench/shell/git-shaped-repo.mjs [runs]   (after the native build and `cd web && npm run build`)
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { answers, runIsolated, serveBuiltPage, webDir, webRequire } from '../page/page-run.mjs';
import {
  compileBareWindow, inShellPage, removeHome, launch, logLine, median, requireBuilt, root, shellBinary, sleep, startDisplay,
} from './shell-bench.mjs';

// Five runs: the medians of three moved by a fifth from one run of the benchmark to the next.
const runs = Number(process.argv[2] ?? 5);
runIsolated(import.meta.url, [runs]);
requireBuilt();
const COMMITS = 3000;
const [ENV_A, ENV_B] = ['gitlike-a', 'gitlike-b'];
const BIG_FILE = 'sequencer.c';

// Folders of git's shape: [folder, number of files directly in it]; "" is the top.
const LAYOUT = [
  ['', 420], ['t', 1194], ['t/helper', 120], ['t/perf', 170], ['t/lib-gpg', 8], ['Documentation', 1000],
  ['Documentation/technical', 70], ['Documentation/howto', 40], ['Documentation/RelNotes', 330],
  ['builtin', 230], ['compat', 90], ['compat/win32', 30], ['compat/regex', 10], ['contrib', 240],
  ['contrib/completion', 110], ['contrib/subtree', 20], ['contrib/credential', 40], ['po', 110], ['xdiff', 30],
  ['refs', 20], ['reftable', 80], ['ewah', 10], ['negotiator', 10], ['trace2', 20], ['block-sha1', 5],
  ['sha1dc', 10], ['sha256', 10], ['templates', 30], ['gitweb', 20], ['gitweb/static', 10], ['git-gui', 60],
  ['git-gui/lib', 70], ['gitk-git', 20], ['perl', 20], ['perl/Git', 10], ['ci', 20], ['oss-fuzz', 20],
  ['mergetools', 40], ['.github/workflows', 5], ['unit-tests', 30], ['xdiff/tests', 20],
];
const EXTENSIONS = { t: 'sh', Documentation: 'txt', po: 'po', '': 'c' };
const extensionOf = (folder, i) => EXTENSIONS[folder.split('/')[0]] ?? (i % 3 === 0 ? 'h' : 'c');

// The fast-import stream: one commit with every file, then small commits that change one file each.
function importStream() {
  const chunks = [];
  const data = (text) => `data ${Buffer.byteLength(text)}\n${text}\n`;
  const paths = [];
  for (const [folder, count] of LAYOUT) {
    for (let i = 0; i < count; i++) paths.push(`${folder ? `${folder}/` : ''}${folder === 't' ? `t${String(i).padStart(4, '0')}-case` : 'file'}${i}.${extensionOf(folder, i)}`);
  }
  const big = Array.from({ length: 7000 }, (_, i) => `static int step_${i}(struct replay_opts *opts) { return opts->value + ${i}; }`).join('\n') + '\n';
  let when = 1_700_000_000;
  const commit = (message, files) => {
    when += 60;
    // Each commit follows the branch's last one.
    chunks.push(`commit refs/heads/main\ncommitter Bench <bench@localhost> ${when} +0000\n${data(message)}`);
    for (const [path, text] of files) chunks.push(`M 100644 inline ${path}\n${data(text)}`);
    chunks.push('\n');
  };
  commit('Start', [...paths.map((p, i) => [p, `/* ${p} */\nint value_${i} = ${i};\n`]), [BIG_FILE, big]]);
  for (let c = 1; c < COMMITS; c++) {
    const path = paths[(c * 7919) % paths.length];
    commit(`Change ${path}`, [[path, `/* ${path} */\nint value = ${c};\n`]]);
  }
  return { stream: chunks.join(''), files: paths.length + 1, tEntries: LAYOUT.filter(([f]) => f.startsWith('t/') && !f.slice(2).includes('/')).length + LAYOUT.find(([f]) => f === 't')[1] };
}

const home = mkdtempSync(join(tmpdir(), 'quorvel-bench-gitlike-'));
const dataDir = join(home, 'data');
const bare = join(dataDir, 'quorvel', 'codehost', 'bench', 'gitlike.git');
mkdirSync(bare, { recursive: true });
const git = (args, options = {}) => execFileSync('git', args, { maxBuffer: 256 * 1024 * 1024, ...options });
git(['init', '--bare', '--quiet', '--initial-branch=main', bare]);
const { stream, files, tEntries } = importStream();
git(['fast-import', '--quiet'], { cwd: bare, input: stream });
for (const env of [ENV_A, ENV_B]) git(['clone', '--quiet', `file://${bare}`, join(home, 'Quorvel', env)]);

// The floor of opening the file: CodeMirror's state and view in the bare window, reading the file from the
// service, shown until its first line is drawn, five times; the first open and the median of the five are
// its results, each set against the same of five opens in the shell. With "parts" in
// the query the view also carries the code editor's own parts and C grammar, without the pane around
// them, which shows how much of the pane's time is the editor's parts; with "highlighted" it carries
// CodeMirror's C grammar and default highlight style alone, the least a highlighted view costs.
const bareEditorDir = mkdtempSync(join(tmpdir(), 'quorvel-bench-bare-editor-'));
writeFileSync(
  join(bareEditorDir, 'entry.js'),
  `import { EditorView } from '@codemirror/view'
   import { cpp } from '@codemirror/lang-cpp'
   import { defaultHighlightStyle, syntaxHighlighting } from '@codemirror/language'
   import { createSwitches, editorExtensions } from ${JSON.stringify(join(webDir, 'modules/code/editor/editorExtensions.ts'))}
   const query = new URLSearchParams(location.search)
   const extensions = () => query.has('parts') ? editorExtensions(createSwitches(), {
     language: 'c', readonly: false, lineNumbers: true, tabSize: 2, wordWrap: false, showMinimap: false, onSave() {}, onUpdate() {},
   }) : query.has('highlighted') ? [cpp(), syntaxHighlighting(defaultHighlightStyle)] : []
   const frame = () => new Promise((r) => requestAnimationFrame(() => r()))
   const times = []
   for (let i = 0; i < 5; i++) {
     const started = performance.now()
     const { content } = await (await fetch(query.get('file'))).json()
     const view = new EditorView({ doc: content, extensions: extensions(), parent: document.getElementById('editor') })
     while (!document.querySelector('.cm-content .cm-line')?.textContent.startsWith('static int step_0')) await frame()
     times.push(performance.now() - started)
     view.destroy()
     await frame()
   }
   // The first open, with the editor's code not yet run, and the median of the five.
   performance.mark('bench-result', { detail: times[0] + ' ' + [...times].sort((a, b) => a - b)[2] })`,
);
await webRequire('esbuild').build({
  entryPoints: [join(bareEditorDir, 'entry.js')], bundle: true, format: 'esm', minify: true,
  outfile: join(bareEditorDir, 'bare.js'), nodePaths: [join(webDir, 'node_modules')], logLevel: 'warning',
});
writeFileSync(join(bareEditorDir, 'open.html'), `<!doctype html><html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%}
  #editor{height:100%} .cm-editor{height:100%}</style></head><body><div id="editor"></div><script type="module" src="bare.js"></script></body></html>`);

const bareWindow = compileBareWindow();
const page = await serveBuiltPage({ '/bare-editor/': bareEditorDir });
const x = await startDisplay();
const service = spawn(process.execPath, ['src/index.js'], {
  cwd: join(root, 'backend/services/native-backend'),
  env: { ...process.env, HOME: home, XDG_DATA_HOME: dataDir, PORT: '4446', TMUX_TMPDIR: home, QUORVEL_ALLOWED_ORIGINS: page.origin },
  stdio: ['ignore', 'pipe', 'inherit'],
});
let serviceLog = '';
service.stdout.setEncoding('utf8').on('data', (d) => (serviceLog += d));
while (!(await answers(4446))) await sleep(50);

// The service's answer, in milliseconds, to a request made from Node the way the page makes it.
async function serviceAnswer(path) {
  const started = performance.now();
  const response = await fetch(`http://127.0.0.1:4446${path}`);
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  await response.json();
  return performance.now() - started;
}
const treeOf = (env, folder) => `/files/${env}/tree?${folder ? `path=${encodeURIComponent(folder)}&` : ''}showHidden=true`;

// The chosen repository's rows are drawn: init empties the tree when it starts, so a tree of that project
// with a row in the page is the new one. The store's loading flag is not waited for: it stays set until the
// status, the submodules and the kept tabs have come too, while the rows can already be used.
const SHOWN = (env) => `const code = (await storeOf('code-module'));
  while (!(code.currentProjectId === ${JSON.stringify(env)} && code.fileTree && document.querySelector('.file-tree .file-tree-node'))) await new Promise((r) => requestAnimationFrame(r));`;
// The switch is timed until the rows are drawn, which is when the user can use them; the switch's own promise
// settles later, once the tabs the project kept are open again as well (timed on its own: `settled`).
const choose = (env) => `const switched = (await storeOf('global')).setRepository({ path: ${JSON.stringify(env)}, name: ${JSON.stringify(env)}, isGitRepo: true, environmentId: ${JSON.stringify(env)} });`;
const settled = 'await switched;';
// Clicks the row and waits until `done` holds, in the page's own time.
const clickUntil = (path, done) => `const row = await (async () => { for (;;) { const r = document.querySelector('.file-tree-node[data-path="${path}"] > .tree-item'); if (r) return r; await new Promise((r) => setTimeout(r, 20)); } })();
  const started = performance.now(); row.click();
  while (!(${done})) await new Promise((r) => requestAnimationFrame(r));
  return performance.now() - started;`;

const times = {
  launch: [], launchSettled: [], bare: [], tree: [], expand: [], expandFloor: [], open: [], openFirst: [], openFloor: [],
  openBare: [], openBareFirst: [], openHighlighted: [], openHighlightedFirst: [], openParts: [], openPartsFirst: [], swap: [], swapFloor: [],
};
try {
  for (let run = 0; run < runs; run++) {
    const window = launch(bareWindow.binary, [`${page.origin}/index.html`], { display: x.display });
    try {
      times.bare.push(Number((await logLine(window, /^mounted (\d+(?:\.\d+)?)$/m, 60_000))[1]) - window.launched);
    } finally {
      await window.end();
    }
    times.tree.push(await serviceAnswer(treeOf(ENV_A)));
    const file = encodeURIComponent(`http://127.0.0.1:4446/files/${ENV_A}/read?path=${BIG_FILE}`);
    for (const [floor, query] of [['openBare', ''], ['openHighlighted', '&highlighted'], ['openParts', '&parts']]) {
      const editor = launch(bareWindow.binary, [`${page.origin}/bare-editor/open.html?file=${file}${query}`], { display: x.display });
      try {
        const [, first, middle] = await logLine(editor, /^result (\d+(?:\.\d+)?) (\d+(?:\.\d+)?)$/m, 60_000);
        times[`${floor}First`].push(Number(first));
        times[floor].push(Number(middle));
      } finally {
        await editor.end();
      }
    }

    const shell = launch(shellBinary, [], { display: x.display, home, env: { XDG_DATA_HOME: dataDir }, serviceLog: () => serviceLog });
    try {
      const [shownAt, settledAt] = await inShellPage(shell, `${choose(ENV_A)} ${SHOWN(ENV_A)} const shown = performance.timeOrigin + performance.now();
        ${settled} return [shown, performance.timeOrigin + performance.now()];`);
      times.launch.push(shownAt - shell.launched);
      times.launchSettled.push(settledAt - shell.launched);
      // t/ opens afresh: folders the project kept open from an earlier run are closed first.
      await inShellPage(shell, `(await storeOf('code-module')).collapseAll();
        while (document.querySelector('.file-tree-node[data-path^="./t/"]')) await new Promise((r) => requestAnimationFrame(r));`);
      times.expand.push(await inShellPage(shell, clickUntil('./t', `document.querySelector('.file-tree-node[data-path^="./t/"]')`)));
      times.expandFloor.push(await serviceAnswer(treeOf(ENV_A, './t')));
      // Five opens, as the bare window makes them: the first, the first file opened since the launch, and
      // the median of the five.
      const opens = [];
      for (let i = 0; i < 5; i++) {
        // The file opens afresh: tabs the project kept from an earlier run or open are closed first.
        await inShellPage(shell, `const code = await storeOf('code-module'); for (const f of [...code.openFiles]) code.closeFile(f.path);
          while (document.querySelector('.cm-content')) await new Promise((r) => requestAnimationFrame(r));`);
        // Opened as the explorer opens a file it is asked to (the row itself may lie out of view, not drawn).
        opens.push(await inShellPage(shell, `const code = await storeOf('code-module'); const started = performance.now();
          await code.openFile(${JSON.stringify(ENV_A)}, './${BIG_FILE}');
          while (!document.querySelector('.cm-content .cm-line')?.textContent.startsWith('static int step_0')) await new Promise((r) => requestAnimationFrame(r));
          return performance.now() - started;`));
      }
      times.openFirst.push(opens[0]);
      times.open.push(median(opens));
      times.openFloor.push(await serviceAnswer(`/files/${ENV_A}/read?path=${BIG_FILE}`));
      times.swap.push(await inShellPage(shell, `const started = performance.now(); ${choose(ENV_B)} ${SHOWN(ENV_B)} const shown = performance.now() - started; ${settled} return shown;`));
      times.swapFloor.push(await serviceAnswer(treeOf(ENV_B)));
    } finally {
      await shell.end();
    }
  }
  const m = Object.fromEntries(Object.entries(times).map(([k, v]) => [k, median(v)]));
  const row = (label, value, floor, floorLabel) =>
    console.log(`  ${label.padEnd(34)} ${value.toFixed(0).padStart(6)} ms   ${floorLabel.padEnd(44)} ${floor.toFixed(0).padStart(6)} ms   ratio ${(value / floor).toFixed(2)}`);
  console.log(`a repository of git's shape (${files} files, t/ of ${tEntries} entries, ${COMMITS} commits), median of ${runs} runs in the shell:`);
  row('launch to a usable explorer', m.launch, m.bare + m.tree, 'bare window start + service tree answer');
  row('launch, the kept tab open again', m.launchSettled, m.bare + m.tree, 'bare window start + service tree answer');
  row('expand t/', m.expand, m.expandFloor, "service's answer for t/");
  row(`open ${BIG_FILE} (7,000 lines)`, m.open, m.openFloor, "service's answer for the file");
  row(`open ${BIG_FILE} (7,000 lines)`, m.open, m.openBare, 'bare CodeMirror reading and showing it');
  row(`open ${BIG_FILE} (7,000 lines)`, m.open, m.openHighlighted, 'the same with a grammar and highlight style');
  row(`open ${BIG_FILE} (7,000 lines)`, m.open, m.openParts, "the same with the editor's parts");
  row(`first open of ${BIG_FILE}`, m.openFirst, m.openBareFirst, "bare CodeMirror's first open");
  row(`first open of ${BIG_FILE}`, m.openFirst, m.openHighlightedFirst, 'the same with a grammar and highlight style');
  row(`first open of ${BIG_FILE}`, m.openFirst, m.openPartsFirst, "the same with the editor's parts");
  row('switch repository', m.swap, m.swapFloor, "service's answer for the other tree");
} finally {
  service.kill('SIGTERM');
  x.stop();
  page.close();
  bareWindow.remove();
  rmSync(bareEditorDir, { recursive: true, force: true });
  await removeHome(home);
}
process.exit(0);
