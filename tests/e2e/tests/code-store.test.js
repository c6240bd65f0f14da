// The code module's store in the real shell: an environment's working copy is shown, follows changes made
// on disk, saves through the service, commits with real git, and comes back after a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { ShellRun, isAlive } from '../support/shell.js';
import { evalInPage } from '../support/http.js';
import { pageRunner } from '../support/page.js';

const ENV = 'env-e2e';
const REPO = { path: ENV, name: 'e2e', isGitRepo: true, environmentId: ENV };
let shell;
let dir;
let inPage;

function git(...args) {
  const identity = { GIT_AUTHOR_NAME: 'E2E', GIT_AUTHOR_EMAIL: 'e2e@example.com', GIT_COMMITTER_NAME: 'E2E', GIT_COMMITTER_EMAIL: 'e2e@example.com' };
  return execFileSync('git', ['-c', 'init.defaultBranch=main', ...args], { cwd: dir, env: { ...process.env, ...identity, HOME: shell.home }, encoding: 'utf8' });
}

before(async () => {
  shell = await ShellRun.start({ env: { PORT: undefined } });
  inPage = pageRunner(shell);
  await shell.ready();
  dir = path.join(shell.home, 'Quorvel', ENV);
  fs.mkdirSync(path.join(dir, 'src'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'src', 'main.ts'), 'export const main = 1;\n');
  fs.writeFileSync(path.join(dir, 'b.md'), '# b\n');
  fs.writeFileSync(path.join(dir, 'A.md'), '# A\n');
  git('init', '-q');
  git('add', '-A');
  git('commit', '-q', '-m', 'Start');
});

// Killing the shell leaves the service it started running (and holding our pipes): end it too.
after(async () => {
  const service = shell?.serviceChildPid();
  await shell?.stop();
  if (service && isAlive(service)) process.kill(service, 'SIGKILL');
});

test('choosing a repository with an environment loads its tree in locale order, with the git status', async () => {
  const shown = await inPage(`
    await global.init();
    await global.setRepository(${JSON.stringify(REPO)});
    await until(() => store.isInitialized && store.isWatching);
    return { project: store.currentProjectId, tree: store.fileTree.children.map((n) => n.path), watching: store.isWatching };
  `);
  assert.deepEqual(shown, { project: ENV, tree: ['./.git', './src', './A.md', './b.md'], watching: true });
});

test('a file changed on disk shows in its open tab, and a new folder appears in the tree', async () => {
  const opened = await inPage(`
    const file = await store.openFile('${ENV}', 'src/main.ts');
    return [file.path, file.content, store.activeFilePath];
  `);
  assert.deepEqual(opened, ['src/main.ts', 'export const main = 1;\n', 'src/main.ts']);

  fs.writeFileSync(path.join(dir, 'src', 'main.ts'), 'export const main = 2;\n');
  fs.mkdirSync(path.join(dir, 'docs'));
  fs.writeFileSync(path.join(dir, 'docs', 'guide.md'), '# Guide\n');
  const followed = await inPage(`
    await until(() => store.openFiles[0].content.includes('2') && store.fileTree.children.some((n) => n.path === './docs') && store.getFileGitStatus('src/main.ts')?.status === 'M');
    const docs = store.fileTree.children.find((n) => n.path === './docs');
    return { content: store.openFiles[0].content, docs: docs && [docs.type, docs.children.map((n) => n.path)], status: store.getFileGitStatus('src/main.ts')?.status };
  `);
  assert.deepEqual(followed, { content: 'export const main = 2;\n', docs: ['directory', ['./docs/guide.md']], status: 'M' });
});

test('a save lands on disk, clears the modified mark and the status follows; a commit reaches git', async () => {
  const saved = await inPage(`
    store.updateFileContent('src/main.ts', 'export const main = 3;\\n');
    const before = store.openFiles[0].isModified;
    await store.saveFile('${ENV}', 'src/main.ts');
    return { before, after: store.openFiles[0].isModified, status: store.getFileGitStatus('./src/main.ts')?.status };
  `);
  assert.deepEqual(saved, { before: true, after: false, status: 'M' });
  assert.equal(fs.readFileSync(path.join(dir, 'src', 'main.ts'), 'utf8'), 'export const main = 3;\n');

  const committed = await inPage(`
    await store.stageAll('${ENV}');
    const staged = store.changedFiles.staged.map((f) => f.path);
    const answer = await store.createCommit('${ENV}', 'Third main', 'From the end-to-end test');
    await store.fetchCommitHistory('${ENV}');
    return { staged, success: answer.success, left: store.changedFiles.unstaged.length, newest: store.commits[0].message };
  `);
  assert.deepEqual(committed, { staged: ['docs/guide.md', 'src/main.ts'], success: true, left: 0, newest: 'Third main\n\nFrom the end-to-end test' });
  assert.equal(git('log', '-1', '--format=%B').trim(), 'Third main\n\nFrom the end-to-end test');
});

test('after a reload the tabs come back', async () => {
  const kept = await inPage(`
    await store.openFile('${ENV}', './docs/guide.md', false);
    store.toggleDirectory('./docs');
    // The tabs and the open folder are kept once the settings table holds them.
    return until(async () => (await stored('code-project:${ENV}:open-files'))?.includes('./docs/guide.md') &&
      (await stored('code-project:${ENV}:expanded-dirs'))?.['./docs'] === true);
  `);
  assert.equal(kept, true);
  const from = shell.stdout.lines.length;
  await evalInPage('location.reload()');
  await shell.ready(from);
  // The top bar lists the repositories; the kept selection picks this one again.
  const restored = await inPage(`
    await global.init();
    global.availableRepositories = [${JSON.stringify(REPO)}];
    await until(() => store.isInitialized && store.openFiles.length === 2);
    return { repository: global.currentRepository?.path, tabs: store.openFiles.map((f) => f.path), active: store.activeFilePath, docs: store.isExpanded('./docs') };
  `);
  assert.deepEqual(restored, { repository: ENV, tabs: ['src/main.ts', './docs/guide.md'], active: 'src/main.ts', docs: true });
});
