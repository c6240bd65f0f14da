// The idle window: a repository open in the explorer and nothing happening. Prints the processor share of
// one core that the shell and its web processes use (the service excluded), against the bare WebKitGTK
// window idling on the same page, both measured over the same span, side by side in one run.
// Usage: node bench/shell/idle.mjs [seconds]   (after the native build and `cd web && npm run build`)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runIsolated, serveBuiltPage } from '../page/page-run.mjs';
import {
  compileBareWindow, inShellPage, removeHome, launch, logLine, processTree, processorShare, requireBuilt, serviceOf,
  shellBinary, sleep, startDisplay,
} from './shell-bench.mjs';

const seconds = Number(process.argv[2] ?? 10);
runIsolated(import.meta.url, [seconds]);
requireBuilt();
const SETTLE_MS = 5000;
const PROJECT = 'idle-repo';

// A working copy of a few hundred files with a commit and a change, so the explorer shows git marks.
const home = mkdtempSync(join(tmpdir(), 'quorvel-bench-idle-'));
const copy = join(home, 'Quorvel', PROJECT);
for (let d = 0; d < 20; d++) {
  mkdirSync(join(copy, `dir${d}`), { recursive: true });
  for (let f = 0; f < 20; f++) writeFileSync(join(copy, `dir${d}`, `file${f}.ts`), `export const value = ${f};\n`);
}
const git = (...args) => execFileSync('git', ['-c', 'user.name=Bench', '-c', 'user.email=bench@localhost', '-c', 'init.defaultBranch=main', ...args], { cwd: copy });
git('init', '-q');
git('add', '-A');
git('commit', '-q', '-m', 'Start');
writeFileSync(join(copy, 'dir0', 'file0.ts'), 'export const value = 42;\n');

const bare = compileBareWindow();
const page = await serveBuiltPage();
const x = await startDisplay();

try {
  // The shell, with the repository open and watched, the service excluded from the figure.
  const shell = launch(shellBinary, [], { display: x.display, home });
  let shellShare;
  try {
    const shown = await inShellPage(shell, `
      const global = (await storeOf('global'));
      await global.setRepository({ path: ${JSON.stringify(PROJECT)}, name: ${JSON.stringify(PROJECT)}, isGitRepo: true, environmentId: ${JSON.stringify(PROJECT)} });
      const code = (await storeOf('code-module'));
      while (!(code.isInitialized && code.isWatching && document.querySelector('.file-tree .file-tree-node'))) await new Promise((r) => setTimeout(r, 50));
      return document.querySelectorAll('.file-tree .file-tree-node').length;
    `);
    if (!shown) throw new Error('the explorer shows no rows');
    await sleep(SETTLE_MS);
    const service = serviceOf(shell.child.pid);
    shellShare = await processorShare(processTree(shell.child.pid, service ? [service] : []), seconds * 1000);
  } finally {
    await shell.end('SIGTERM');
  }

  // The bare window on the same page, mounted and left alone.
  const window = launch(bare.binary, [`${page.origin}/index.html`], { display: x.display });
  let bareShare;
  try {
    await logLine(window, /^mounted /m, 60_000);
    await sleep(SETTLE_MS);
    bareShare = await processorShare(processTree(window.child.pid), seconds * 1000);
  } finally {
    await window.end();
  }

  console.log(`idle window over ${seconds} s, share of one core:`);
  console.log(`  bare window on the page            ${bareShare.toFixed(1)} %`);
  console.log(`  shell, a repository open, watched  ${shellShare.toFixed(1)} %`);
  console.log(`  ratio                              ${(shellShare / Math.max(bareShare, 0.1)).toFixed(2)} x the bare window`);
} finally {
  x.stop();
  page.close();
  bare.remove();
  await removeHome(home);
}
process.exit(0);
