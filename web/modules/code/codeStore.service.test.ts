// The code store against the real workspace service, with a small working copy and real git.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, onTestFailed, onTestFinished, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { nextTick, watch } from 'vue';
import { serviceAvailable, startWorkspaceService, type RunningService } from '../../tests/unit/services/workspaceService';
import { canonicalPath } from './paths';
import type { UnsavedAnswer } from './unsavedPrompt';
import { installRecordingFetch, type RecordingFetch, type RecordedRequest } from '../../tests/unit/services/recordingFetch';

type Store = ReturnType<typeof import('./codeStore').useCodeModuleStore>;

let service: RunningService;
let page: {
  useCodeModuleStore: typeof import('./codeStore').useCodeModuleStore;
  getSetting: typeof import('../../services').getSetting;
  setSetting: typeof import('../../services').setSetting;
  fileWatcher: typeof import('../../services').fileWatcher;
  announceWorkingCopyChange: typeof import('../../services').announceWorkingCopyChange;
  onWorkingCopyChange: typeof import('../../services').onWorkingCopyChange;
  setUnsavedPrompt: typeof import('./unsavedPrompt').setUnsavedPrompt;
};
let fetches: RecordingFetch;
let realFetch: typeof fetch;
// Runs before a request is passed on to the service.
let beforeSend: (req: RecordedRequest) => void | Promise<void> = () => {};

const GIT_ENV = {
  GIT_AUTHOR_NAME: 'T',
  GIT_AUTHOR_EMAIL: 't@example.com',
  GIT_COMMITTER_NAME: 'T',
  GIT_COMMITTER_EMAIL: 't@example.com',
};

function git(cwd: string, ...args: string[]): string {
  return execFileSync('git', ['-c', 'protocol.file.allow=always', '-c', 'init.defaultBranch=main', ...args], {
    cwd,
    env: { ...process.env, ...GIT_ENV, HOME: service.home },
    encoding: 'utf8',
  });
}

const projectDir = (id: string) => path.join(service.home, 'Quorvel', id);
// Every test has projects of its own: the settings table and the home folder live as long as the service.
let made = 0;
const unique = (name: string) => `${name}-${++made}`;

/** A working copy $HOME/Quorvel/<id> with the given files, committed. */
function workingCopy(id: string, files: Record<string, string>): string {
  const dir = projectDir(id);
  fs.rmSync(dir, { recursive: true, force: true });
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  git(dir, 'init', '-q');
  git(dir, 'add', '-A');
  git(dir, 'commit', '-q', '-m', 'Start');
  return dir;
}

const requestsOf = (method: string, suffix: string) =>
  fetches.requests.filter((r) => r.method === method && new URL(r.url).pathname.endsWith(suffix));
const pathnames = () => fetches.requests.map((r) => `${r.method} ${new URL(r.url).pathname}`);

/** Answers every question about unsaved edits with `answer`, and keeps what it was asked and shown. */
function answering(answer: UnsavedAnswer) {
  const asked: string[][] = [];
  const failures: Array<[string, string]> = [];
  page.setUnsavedPrompt({
    ask: async (paths) => {
      asked.push(paths);
      return answer;
    },
    saveFailed: (path, message) => failures.push([path, message]),
  });
  onTestFinished(() => page.setUnsavedPrompt(null));
  return { asked, failures };
}

// The stores made for the running test. Each one is reset when its test ends, which stops its
// watching: a store left watching would go on reacting to later tests' file changes, and its delayed
// full refresh could reach the service, and log, after the last test has stopped it.
const liveStores: Store[] = [];

function freshStore(): Store {
  setActivePinia(createPinia());
  const store = page.useCodeModuleStore();
  liveStores.push(store);
  return store;
}

describe.skipIf(!serviceAvailable())('the code store against the workspace service', { timeout: 240_000 }, () => {
  beforeAll(async () => {
    service = await startWorkspaceService(location.origin);
    vi.resetModules();
    vi.doMock('../../app/buildSettings', () => ({
      CLOUD_SERVICE_URL: `http://localhost:${service.port}`,
      CONTAINER_MANAGER_PORT: String(service.port),
      NATIVE_BACKEND_HOST: '127.0.0.1',
      NATIVE_BACKEND_PORT: String(service.port),
      TERMINAL_PROXY_HOST: 'localhost',
      TERMINAL_PROXY_PORT: '4445',
    }));
    page = { ...(await import('./codeStore')), ...(await import('../../services')), ...(await import('./unsavedPrompt')) };
    realFetch = globalThis.fetch;
    for (const level of ['log', 'warn', 'info', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
  }, 60_000);

  afterAll(async () => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    await service?.stop();
  });

  afterEach(() => {
    for (const store of liveStores.splice(0)) store.reset();
  });

  beforeEach(() => {
    // Only the socket test watches: elsewhere, changes made on disk must not add requests of their own.
    const subscribe = vi.spyOn(page.fileWatcher, 'subscribe').mockResolvedValue(undefined);
    onTestFinished(() => subscribe.mockRestore());
    beforeSend = () => {};
    fetches = installRecordingFetch(async (req) => {
      await beforeSend(req);
      const answer = await realFetch(req.url, req.init);
      return { status: answer.status, text: await answer.text() };
    });
  });

  describe('files and tabs', () => {
    let store: Store;
    let dir: string;
    let P: string;

    beforeEach(async () => {
      P = unique('files');
      dir = workingCopy(P, {
        'B.txt': 'b\n',
        'a.txt': 'a\n',
        'src/a.ts': 'export const a = 1;\n',
        'src/b/c.ts': 'export const c = 3;\n',
        'src2/x.ts': 'x\n',
        '.env': 'KEY=1\n',
      });
      store = freshStore();
      await store.init(P);
      fetches.requests.length = 0;
    });

    it('loads the tree in locale order, hidden files included, with the git status', async () => {
      expect(store.isInitialized).toBe(true);
      expect(store.fileTree!.children!.map((n) => n.path)).toEqual(['./.git', './src', './src2', './.env', './a.txt', './B.txt']);
      fs.writeFileSync(path.join(dir, 'a.txt'), 'changed\n');
      await store.refreshGitStatus(P);
      expect(store.getFileGitStatus('./a.txt')).toMatchObject({ path: 'a.txt', status: 'M', staged: false });
    });

    it('two opens of one path send one read, and both get the one tab', async () => {
      const [one, two] = await Promise.all([store.openFile(P, './src/a.ts'), store.openFile(P, 'src/a.ts', false)]);
      expect(two).toBe(one);
      expect(store.openFiles).toHaveLength(1);
      expect(requestsOf('GET', '/read')).toHaveLength(1);
      expect(store.activeFilePath).toBe('./src/a.ts');
      expect(await page.getSetting(`code-project:${P}:open-files`)).toEqual(['./src/a.ts']);
    });

    it('a file opened to be shown is already the active file when its tab first shows; one opened in the background is not', async () => {
      // What the page sees at each of its updates while the file opens.
      const seen: Array<[number, string | null]> = [];
      const stop = watch(
        () => [store.openFiles.length, store.activeFilePath] as [number, string | null],
        (now) => seen.push(now),
      );
      onTestFinished(stop);
      await store.openFile(P, './src/a.ts');
      await store.openFile(P, 'a.txt', false);
      await nextTick();
      expect(seen).toEqual([
        [1, './src/a.ts'],
        [2, './src/a.ts'],
      ]);
    });

    it('a save writes, then asks for the status; text typed during the write stays modified', async () => {
      const file = await store.openFile(P, 'src/a.ts');
      store.updateFileContent('src/a.ts', 'export const a = 2;\n');
      expect(file.isModified).toBe(true);
      beforeSend = (req) => {
        if (req.url.endsWith('/write')) store.updateFileContent('src/a.ts', 'export const a = 22;\n');
      };
      fetches.requests.length = 0;
      await store.saveFile(P, 'src/a.ts');
      expect(pathnames()).toEqual([`POST /files/${P}/write`, `GET /git/${P}/status`]);
      expect(fs.readFileSync(path.join(dir, 'src/a.ts'), 'utf8')).toBe('export const a = 2;\n');
      expect([file.originalContent, file.isModified]).toEqual(['export const a = 2;\n', true]);
      expect(store.getFileGitStatus('src/a.ts')?.status).toBe('M');

      beforeSend = () => {};
      await store.saveAllFiles(P);
      expect([fs.readFileSync(path.join(dir, 'src/a.ts'), 'utf8'), file.isModified]).toEqual(['export const a = 22;\n', false]);
    });

    it("closing a modified tab asks first: Cancel keeps it, Don't Save lets the edits go, Save writes them", async () => {
      const onDisk = () => fs.readFileSync(path.join(dir, 'a.txt'), 'utf8');
      const cases: Array<{ answer: UnsavedAnswer; closed: boolean; disk: string }> = [
        { answer: 'cancel', closed: false, disk: 'a\n' },
        { answer: 'discard', closed: true, disk: 'a\n' },
        { answer: 'save', closed: true, disk: 'typed\n' },
      ];
      for (const { answer, closed, disk } of cases) {
        await store.openFile(P, './a.txt');
        store.updateFileContent('./a.txt', 'typed\n');
        const prompt = answering(answer);
        expect(await store.requestCloseFile('a.txt'), answer).toBe(closed);
        expect(prompt.asked, answer).toEqual([['./a.txt']]);
        expect(onDisk(), answer).toBe(disk);
        const tab = store.openFiles.find((f) => f.path === './a.txt');
        expect(tab && [tab.content, tab.isModified], answer).toEqual(closed ? undefined : ['typed\n', true]);
        store.closeFile('./a.txt');
      }

      // A tab without edits closes without a question.
      await store.openFile(P, './B.txt');
      const prompt = answering('cancel');
      expect(await store.requestCloseFile('./B.txt')).toBe(true);
      expect([prompt.asked, store.openFiles]).toEqual([[], []]);
    });

    it('one question names every modified file; Save writes them in tab order and stops at a failure, which is shown', async () => {
      for (const p of ['./a.txt', './B.txt', './src/a.ts', './src2/x.ts']) await store.openFile(P, p);
      store.updateFileContent('./a.txt', 'a2\n');
      store.updateFileContent('./src/a.ts', 'broken\n');
      store.updateFileContent('./src2/x.ts', 'x2\n');
      // The file has become a folder: the service cannot write it.
      fs.rmSync(path.join(dir, 'src/a.ts'));
      fs.mkdirSync(path.join(dir, 'src/a.ts'));
      const prompt = answering('save');
      fetches.requests.length = 0;
      expect(await store.settleUnsavedChanges()).toBe(false);
      expect(prompt.asked).toEqual([['./a.txt', './src/a.ts', './src2/x.ts']]);
      expect(requestsOf('POST', '/write').map((r) => (r.body as { path: string }).path)).toEqual(['./a.txt', './src/a.ts']);
      expect(fs.readFileSync(path.join(dir, 'a.txt'), 'utf8')).toBe('a2\n');
      expect(fs.readFileSync(path.join(dir, 'src2/x.ts'), 'utf8')).toBe('x\n');
      expect(prompt.failures).toEqual([['./src/a.ts', expect.stringMatching(/\S/)]]);
      expect(prompt.failures[0]![1]).toBe(store.error);
      // What was not written stays in its tab, modified.
      expect(store.openFiles.map((f) => [f.path, f.isModified])).toEqual([
        ['./a.txt', false],
        ['./B.txt', false],
        ['./src/a.ts', true],
        ['./src2/x.ts', true],
      ]);
      expect(store.openFiles[2]!.content).toBe('broken\n');
    });

    it('deleting ./src closes the tabs under it in either form and no others', async () => {
      for (const p of ['./src/a.ts', 'src/b/c.ts', './src2/x.ts']) await store.openFile(P, p);
      await store.deleteItem(P, './src');
      expect(fs.existsSync(path.join(dir, 'src'))).toBe(false);
      expect(store.openFiles.map((f) => f.path)).toEqual(['./src2/x.ts']);
      expect(store.activeFilePath).toBe('./src2/x.ts');
    });

    it('moving a folder re-points its tabs, so a later save lands in the new place', async () => {
      const file = await store.openFile(P, './src/b/c.ts');
      store.updateFileContent('./src/b/c.ts', 'export const c = 4;\n');
      await store.moveFile(P, './src', './lib');
      expect([file.path, file.name, file.content, file.isModified]).toEqual([
        './lib/b/c.ts',
        'c.ts',
        'export const c = 4;\n',
        true,
      ]);
      expect(store.activeFilePath).toBe('./lib/b/c.ts');
      expect(await page.getSetting(`code-project:${P}:open-files`)).toEqual(['./lib/b/c.ts']);
      expect(store.fileTree!.children!.map((n) => n.name)).toContain('lib');
      await store.saveFile(P, './lib/b/c.ts');
      expect(fs.readFileSync(path.join(dir, 'lib/b/c.ts'), 'utf8')).toBe('export const c = 4;\n');
      expect(fs.existsSync(path.join(dir, 'src'))).toBe(false);

      await store.moveFile(P, 'a.txt', 'notes.md');
      expect(store.fileTree!.children!.map((n) => n.name)).toContain('notes.md');
    });

    it('copies, creates and imports files and folders', async () => {
      await store.copyFile(P, './a.txt', './a copy.txt');
      await store.createFile(P, 'new/empty.ts');
      await store.createFolder(P, './made');
      await store.importFile(P, 'bin/blob', Buffer.from([0, 1, 2]).toString('base64'), true);
      await store.importFile(P, 'plain.txt', 'plain', false);
      expect(fs.readFileSync(path.join(dir, 'a copy.txt'), 'utf8')).toBe('a\n');
      expect(fs.readFileSync(path.join(dir, 'new/empty.ts'), 'utf8')).toBe('');
      expect(fs.statSync(path.join(dir, 'made')).isDirectory()).toBe(true);
      expect([...fs.readFileSync(path.join(dir, 'bin/blob'))]).toEqual([0, 1, 2]);
      expect(fs.readFileSync(path.join(dir, 'plain.txt'), 'utf8')).toBe('plain');
    });

    it('paths that leave the working copy, files too large and failed operations end in error and are passed on', async () => {
      fs.symlinkSync('/etc', path.join(dir, 'out'));
      fs.writeFileSync(path.join(dir, 'huge.bin'), '');
      fs.truncateSync(path.join(dir, 'huge.bin'), 64 * 1024 * 1024 + 1);
      const cases: Array<[() => Promise<unknown>, RegExp]> = [
        [() => store.openFile(P, '../../x'), /escapes its root/],
        [() => store.openFile(P, 'out/hostname'), /escapes its root/],
        [() => store.openFile(P, 'huge.bin'), /File too large to read: huge\.bin/],
        [() => store.openFile(P, 'missing.ts'), /File not found: missing\.ts/],
        [() => store.createFile(P, '../../x', 'no'), /escapes its root/],
        [() => store.copyFile(P, 'a.txt', 'B.txt'), /exists/],
        [() => store.moveFile(P, 'nope', 'there'), /not found/i],
        [() => store.deleteItem(P, 'out/passwd'), /escapes its root|not found/i],
      ];
      for (const [run, text] of cases) {
        await expect(run()).rejects.toThrow(text);
        expect(store.error).toMatch(text);
      }
      expect(store.openFiles).toEqual([]);
      expect(fs.existsSync(path.join(service.home, 'x'))).toBe(false);
      expect(fs.existsSync('/etc/passwd')).toBe(true);
    });
  });

  describe('restoring and switching', () => {
    let one: string;
    let two: string;

    beforeEach(() => {
      one = unique('one');
      two = unique('two');
      workingCopy(one, { 'a.ts': 'a\n', 'b.ts': 'b\n', 'src/c.ts': 'c\n', 'd.db': '', 'gone.ts': 'soon gone\n' });
      workingCopy(two, { 'x.ts': 'x\n' });
    });

    it('a fresh store restores the open files, the active file, the expansions and the settings', async () => {
      const first = freshStore();
      await first.init(one);
      for (const p of ['./a.ts', './gone.ts', './src/c.ts']) await first.openFile(one, p);
      first.setActiveFile('./a.ts');
      first.toggleDirectory('./src');
      first.setAutoSaveMode('onFocusChange');
      await page.setSetting('code-autoSaveDelay', 0);
      await page.setSetting('code-showHiddenFiles', null);
      await vi.waitFor(async () => {
        expect(await page.getSetting('code-autoSave')).toBe('onFocusChange');
        expect(await page.getSetting(`code-project:${one}:open-files`)).toEqual(['./a.ts', './gone.ts', './src/c.ts']);
        expect(await page.getSetting(`code-project:${one}:active-file`)).toBe('./a.ts');
        expect(await page.getSetting(`code-project:${one}:expanded-dirs`)).toEqual({ './src': true });
      });
      fs.rmSync(path.join(projectDir(one), 'gone.ts'));

      const second = freshStore();
      await second.init(one);
      expect(second.openFiles.map((f) => f.path)).toEqual(['./a.ts', './src/c.ts']);
      expect(console.warn).toHaveBeenCalledWith('[CodeStore] Could not restore file: ./gone.ts');
      expect([second.activeFilePath, second.expandedDirs, second.isExpanded('./src')]).toEqual([
        './a.ts',
        { './src': true },
        true,
      ]);
      expect([second.autoSaveMode, second.autoSaveDelay, second.showHiddenFiles]).toEqual(['onFocusChange', 1000, true]);
    });

    it('init asks for the project settings before the listing, the status and the submodules', async () => {
      const store = freshStore();
      fetches.requests.length = 0;
      await store.init(one);
      const asked = pathnames();
      const first = (suffix: string) => asked.findIndex((p) => p.endsWith(suffix));
      expect(first('/db/query')).toBeGreaterThanOrEqual(0);
      for (const later of ['/tree', '/status', '/submodules']) expect(first('/db/query')).toBeLessThan(first(later));
    });

    it('a second init joins the running one, and init with importRepoState opens each path once, keeping both', async () => {
      await page.setSetting(`code-project:${one}:open-files`, ['./a.ts', 'src/c.ts']);
      await page.setSetting(`code-project:${one}:active-file`, './src/c.ts');
      const store = freshStore();
      const saved = {
        openFiles: ['a.ts', './b.ts', 'd.db'],
        activeFile: './b.ts',
        expandedDirs: { './src': true },
        contextTab: 'history' as const,
      };
      await Promise.all([store.init(one), store.importRepoState(saved, one), store.init(one)]);
      expect(store.openFiles.map((f) => canonicalPath(f.path)).sort()).toEqual(['a.ts', 'b.ts', 'd.db', 'src/c.ts']);
      expect(requestsOf('GET', '/read')).toHaveLength(3);
      expect(requestsOf('GET', '/tree')).toHaveLength(1);
      expect(store.isInitialized).toBe(true);
      expect(store.expandedDirs).toEqual({ './src': true });
      expect(store.contextTab).toBe('history');

      // The import that finishes first, then init.
      const other = freshStore();
      await other.importRepoState(saved, one);
      await other.init(one);
      expect(other.openFiles.map((f) => f.path)).toEqual(['a.ts', './b.ts', 'd.db', 'src/c.ts']);
      expect(other.activeFilePath).toBe('src/c.ts');
    });

    it('the diff tabs of the project left behind close; a second init of the same project keeps them', async () => {
      const store = freshStore();
      await store.init(one);
      store.openDiffTab({ path: 'a.ts', diff: '@@ -1 +1 @@\n-a\n+b\n' });
      await store.init(one);
      expect([store.diffTabs.map((t) => t.id), store.activeDiffTabId]).toEqual([['diff:a.ts:working'], 'diff:a.ts:working']);
      await store.init(two);
      expect([store.diffTabs, store.activeDiffTabId]).toEqual([[], null]);
      store.openDiffTab({ path: 'x.ts', diff: '' });
      store.reset();
      expect(store.diffTabs).toEqual([]);
    });

    it('emptying the tabs for another project, or a reset, writes nothing: the user settled the edits before', async () => {
      const store = freshStore();
      await store.init(one);
      await store.openFile(one, 'a.ts');
      store.updateFileContent('a.ts', 'typed in one\n');
      await store.init(two);
      expect(store.openFiles).toEqual([]);
      expect(await page.getSetting(`code-project:${one}:open-files`)).toEqual(['a.ts']);

      // A repository switch: the saved state of the next repository, then init for its environment.
      await store.openFile(two, 'x.ts');
      store.updateFileContent('x.ts', 'typed in two\n');
      await store.importRepoState(null, one);
      await store.init(one);

      await store.openFile(one, 'b.ts');
      store.updateFileContent('b.ts', 'before reset\n');
      store.reset();
      expect([store.fileTree, store.currentProjectId, store.isInitialized, store.openFiles]).toEqual([null, null, false, []]);
      // A later round trip: a write started with the emptying would have been sent by now.
      await store.init(one);
      expect(requestsOf('POST', '/write')).toEqual([]);
      expect(fs.readFileSync(path.join(projectDir(one), 'a.ts'), 'utf8')).toBe('a\n');
      expect(fs.readFileSync(path.join(projectDir(two), 'x.ts'), 'utf8')).toBe('x\n');
      expect(fs.readFileSync(path.join(projectDir(one), 'b.ts'), 'utf8')).toBe('b\n');
    });

    it('a failed init leaves the tree empty with its error, and the next init runs again', async () => {
      const store = freshStore();
      const missing = unique('missing');
      await store.init(missing);
      expect([store.fileTree, store.isInitialized, store.isLoadingTree]).toEqual([null, false, false]);
      expect(store.error).toBe(`Project not found: ${missing}`);
      workingCopy(missing, { 'late.ts': '' });
      await store.init(missing);
      expect([store.isInitialized, store.error]).toEqual([true, null]);
      expect(store.fileTree!.children!.map((n) => n.name)).toContain('late.ts');
    });
  });

  describe('git', () => {
    let store: Store;
    let dir: string;
    let P: string;

    beforeEach(async () => {
      P = unique('repo');
      dir = workingCopy(P, { 'a.ts': 'a\n', 'b.ts': 'b\n' });
      store = freshStore();
      await store.init(P);
    });

    it('stages, unstages and commits; the message is read back with git log', async () => {
      fs.writeFileSync(path.join(dir, 'a.ts'), 'a2\n');
      fs.writeFileSync(path.join(dir, 'new.ts'), 'n\n');
      await store.refreshGitStatus(P);
      expect(store.changedFiles.unstaged.map((f) => [f.path, f.status])).toEqual([
        ['a.ts', 'M'],
        ['new.ts', '?'],
      ]);
      await store.stageAll(P);
      expect(store.changedFiles.staged.map((f) => [f.path, f.status])).toEqual([
        ['a.ts', 'M'],
        ['new.ts', 'A'],
      ]);
      // Staged, then changed again: counted as not staged.
      fs.writeFileSync(path.join(dir, 'a.ts'), 'a3\n');
      await store.refreshGitStatus(P);
      expect([store.changedFiles.staged.map((f) => f.path), store.changedFiles.unstaged.map((f) => f.path)]).toEqual([
        ['new.ts'],
        ['a.ts'],
      ]);
      await store.unstageFile(P, 'new.ts');
      await store.stageFile(P, 'a.ts');
      expect(store.changedFiles.staged.map((f) => f.path)).toEqual(['a.ts']);

      expect(await store.createCommit(P, '   ')).toBeUndefined();
      store.commitSummary = '  Fix  ';
      store.commitDescription = 'Details';
      store.navTab = 'history';
      const answer = await store.createCommit(P, '  Fix  ', 'Details');
      expect(answer?.success).toBe(true);
      expect(git(dir, 'log', '-1', '--format=%B').trim()).toBe('Fix\n\nDetails');
      expect([store.commitSummary, store.commitDescription, store.isCommitting]).toEqual(['', '', false]);
      expect(store.commits.map((c) => c.message.split('\n')[0])).toEqual(['Fix', 'Start']);
      expect(store.changedFiles.unstaged.map((f) => f.path)).toEqual(['new.ts']);

      // A commit git refuses is answered, not thrown.
      const refused = await store.createCommit(P, 'Nothing staged');
      expect(refused).toMatchObject({ success: false });
      expect(refused?.error).toBeTruthy();
    });

    it('follows another branch put in place: tree, status, tabs without edits and history; announces its commits', async () => {
      git(dir, 'switch', '-q', '-c', 'other');
      fs.writeFileSync(path.join(dir, 'only-other.ts'), 'o\n');
      fs.writeFileSync(path.join(dir, 'b.ts'), 'b-other\n');
      git(dir, 'add', '-A');
      git(dir, 'commit', '-qm', 'On other');
      git(dir, 'switch', '-q', 'main');
      await store.openFile(P, 'a.ts');
      await store.openFile(P, 'b.ts');
      store.updateFileContent('a.ts', 'typed, not saved\n');
      await store.fetchCommitHistory(P);
      expect(store.commits.map((c) => c.message)).toEqual(['Start']);

      git(dir, 'switch', '-q', 'other');
      page.announceWorkingCopyChange('another-project', 'switch');
      page.announceWorkingCopyChange(P, 'switch');
      await vi.waitFor(() => {
        expect(store.fileTree!.children!.map((n) => n.path)).toContain('./only-other.ts');
        expect(store.openFiles.map((f) => [f.path, f.content, f.isModified])).toEqual([
          ['a.ts', 'typed, not saved\n', true],
          ['b.ts', 'b-other\n', false],
        ]);
        expect(store.commits.map((c) => c.message)).toEqual(['On other', 'Start']);
      });

      const announced: string[] = [];
      const stop = page.onWorkingCopyChange((projectId, change) => announced.push(`${projectId}:${change}`));
      onTestFinished(stop);
      fs.writeFileSync(path.join(dir, 'new.ts'), 'n\n');
      await store.stageFile(P, 'new.ts');
      expect((await store.createCommit(P, 'Add new'))?.success).toBe(true);
      expect(await store.createCommit(P, 'Nothing staged')).toMatchObject({ success: false });
      expect(announced).toEqual([`${P}:commit`]);
    });

    it('history of the newest commits, files fetched once per commit, diffs and the changes view', async () => {
      fs.writeFileSync(path.join(dir, 'b.ts'), 'b2\n');
      git(dir, 'commit', '-qam', 'Second');
      await store.fetchCommitHistory(P);
      // Only the newest 50 are asked for.
      expect(requestsOf('GET', '/log').map((r) => new URL(r.url).search)).toEqual(['?limit=50']);
      const [second] = store.commits;
      expect(second).toMatchObject({ message: 'Second', author: 'T' });
      fetches.requests.length = 0;
      await store.toggleCommitExpanded(second!.hash, P);
      await store.toggleCommitExpanded(second!.hash, P);
      await store.toggleCommitExpanded(second!.hash, P);
      expect(requestsOf('GET', '/files')).toHaveLength(1);
      expect([store.commits[0]!.files, store.expandedCommits.has(second!.hash)]).toEqual([[{ path: 'b.ts', status: 'M' }], true]);

      await store.fetchCommitFileDiff(P, second!.hash, 'b.ts');
      expect([store.currentDiffCommit, store.currentFileDiff]).toEqual([second!.hash, expect.stringContaining('+b2')]);
      fs.writeFileSync(path.join(dir, 'a.ts'), 'a-working\n');
      await store.fetchFileDiff(P, 'a.ts');
      expect([store.currentDiffCommit, store.currentFileDiff]).toEqual([null, expect.stringContaining('+a-working')]);

      store.toggleChangesView();
      store.setActiveCommentInput(3, 'addition');
      store.fileComments = [{ id: 'c', author: 'T', body: 'x', createdAt: '' }];
      store.toggleChangesView();
      expect([store.showChangesView, store.currentFileDiff, store.fileComments, store.activeCommentInput]).toEqual([
        false,
        null,
        [],
        null,
      ]);

      await store.fetchCommitFileDiff(P, 'ffffffff', 'a.ts');
      expect(store.currentFileDiff).toBeNull();
      await store.fetchCommitHistory('missing-project');
      expect([store.commits, store.isLoadingHistory]).toEqual([[], false]);
    });

    it('comment threads on a commit and on a diff line', async () => {
      const hash = git(dir, 'rev-parse', 'HEAD').trim();
      const top = await store.addCommitComment(P, hash, 'Looks good');
      const reply = await store.addCommitComment(P, hash, 'Thanks', top.id);
      const other = await store.addCommitComment(P, hash, 'Another');
      await store.fetchCommitComments(P, hash);
      expect(store.commitComments.map((c) => [c.body, c.parentId ?? null])).toEqual([
        ['Looks good', null],
        ['Thanks', top.id],
        ['Another', null],
      ]);
      const edited = await store.updateComment(P, other.id, 'Edited', 'commit', hash);
      expect([edited.body, store.commitComments[2]!.body, store.editingCommentId]).toEqual(['Edited', 'Edited', null]);
      await store.deleteComment(P, reply.id, 'commit', hash);
      expect(store.commitComments.map((c) => c.body)).toEqual(['Looks good', 'Edited']);
      await store.addCommitComment(P, hash, 'Second reply', top.id);
      await store.deleteComment(P, top.id, 'commit', hash);
      expect(store.commitComments.map((c) => c.body)).toEqual(['Edited']);
      await store.fetchCommitComments(P, hash);
      expect(store.commitComments.map((c) => c.body)).toEqual(['Edited']);

      await store.fetchCommitFileDiff(P, hash, 'a.ts');
      store.setActiveCommentInput(1, 'addition');
      const line = await store.addFileComment(P, 'a.ts', 'On line one', 1, 'addition', ['a']);
      expect(line).toMatchObject({ path: 'a.ts', commit: hash, lineNumber: 1, lineType: 'addition', contextLines: ['a'] });
      expect(store.activeCommentInput).toBeNull();
      await store.fetchFileComments(P, 'a.ts', hash);
      expect(store.fileComments.map((c) => c.body)).toEqual(['On line one']);
      await store.fetchFileComments(P, 'a.ts');
      expect(store.fileComments).toEqual([]);

      await expect(store.addCommitComment(P, hash, '   ')).rejects.toThrow('Comment body is required');
      await expect(store.deleteComment(P, 'nope', 'file', 'a.ts')).rejects.toThrow('Comment not found');
      expect(console.error).toHaveBeenCalledWith('[CodeStore] Failed to delete comment:', expect.any(Error));
    });
  });

  describe('submodules', () => {
    it('lists a real submodule, keeps it out of the changes, stages and commits inside it, and runs its actions', async () => {
      const work = path.join(service.home, 'origins', 'lib-work');
      const origin = path.join(service.home, 'origins', 'lib.git');
      fs.mkdirSync(work, { recursive: true });
      git(work, 'init', '-q');
      fs.writeFileSync(path.join(work, 'lib.ts'), 'lib\n');
      git(work, 'add', '-A');
      git(work, 'commit', '-q', '-m', 'Lib');
      git(service.home, 'clone', '-q', '--bare', work, origin);
      const P = unique('super');
      const dir = workingCopy(P, { 'main.ts': 'main\n' });
      git(dir, 'submodule', 'add', '-q', origin, 'libs/lib');
      git(dir, 'commit', '-q', '-m', 'Add lib');

      const store = freshStore();
      await store.init(P);
      expect(store.submodules.map((s) => [s.path, s.status])).toEqual([['libs/lib', 'clean']]);
      expect([store.isSubmodule('./libs/lib'), store.getSubmoduleByPath('libs/lib')?.url]).toEqual([true, origin]);

      fs.writeFileSync(path.join(dir, 'libs/lib/lib.ts'), 'lib2\n');
      fs.writeFileSync(path.join(dir, 'libs/lib/extra.ts'), 'x\n');
      fs.writeFileSync(path.join(dir, 'main.ts'), 'main2\n');
      await store.refreshAllGitStatus(P);
      expect([...store.gitStatus.keys()]).toEqual(['libs/lib', 'main.ts']);
      expect(store.changedFiles.unstaged.map((f) => f.path)).toEqual(['main.ts']);
      expect(store.submodulesWithChanges.map((s) => s.path)).toEqual(['libs/lib']);
      expect(store.submoduleChanges.get('libs/lib')!.unstaged.map((f) => f.path)).toEqual(['lib.ts', 'extra.ts']);

      store.activeChangesRepo = 'libs/lib';
      fetches.requests.length = 0;
      await store.stageAll(P);
      expect(fetches.requests.map((r) => [new URL(r.url).pathname + new URL(r.url).search, r.body])).toEqual([
        [`/git/${P}/stage`, { files: ['lib.ts', 'extra.ts'], submodulePath: 'libs/lib' }],
        [`/git/${P}/status?submodulePath=libs%2Flib`, undefined],
      ]);
      expect(store.activeChangedFiles.staged.map((f) => f.path)).toEqual(['extra.ts', 'lib.ts']);
      await store.fetchFileDiff(P, 'lib.ts');
      expect(requestsOf('GET', '/diff').map((r) => new URL(r.url).search)).toEqual(['?file=lib.ts&submodulePath=libs%2Flib']);

      const commit = await store.createCommit(P, 'Change lib');
      expect(commit?.success).toBe(true);
      expect(git(path.join(dir, 'libs/lib'), 'log', '-1', '--format=%s').trim()).toBe('Change lib');
      expect([store.activeChangesRepo, store.submoduleChanges.has('libs/lib')]).toEqual([null, false]);
      expect(store.submodules[0]).toMatchObject({ status: 'ahead', ahead: 1 });

      const fetched = await store.fetchSubmoduleRemote(P, 'libs/lib');
      expect(fetched.success).toBe(true);
      const pushed = await store.pushSubmodule(P, './libs/lib');
      expect(pushed.success).toBe(true);
      expect(git(origin, 'log', '-1', '--format=%s', 'main').trim()).toBe('Change lib');
      expect(store.submodules[0]).toMatchObject({ status: 'clean', ahead: 0 });
      const pulled = await store.pullSubmodule(P, 'libs/lib');
      expect(pulled.success).toBe(true);
      expect((await store.initSubmodules(P)).success).toBe(true);
      await expect(store.pullSubmodule(P, 'not/a/submodule')).rejects.toThrow(
        'Not a submodule of this repository: not/a/submodule',
      );
    });
  });

  describe('file changes on the /ws/files socket', () => {
    it('a file made on disk joins the tree and an open tab follows a change on disk', async () => {
      vi.mocked(page.fileWatcher.subscribe).mockRestore();
      // The store's and the watcher's own lines, silenced above, tell what arrived when this fails.
      onTestFailed(() => {
        const text = (value: unknown) => (typeof value === 'string' ? value : JSON.stringify(value));
        const lines = vi.mocked(console.log).mock.calls.map((call) => call.map(text).join(' '));
        process.stdout.write(`${lines.filter((line) => /^\[(CodeStore|FileWatcher)\]/.test(line)).join('\n')}\n`);
      });
      const P = unique('watched');
      const dir = workingCopy(P, { 'src/main.ts': 'main\n' });
      const store = freshStore();
      await store.init(P);
      await store.openFile(P, 'src/main.ts');
      await vi.waitFor(() => expect(store.isWatching).toBe(true));
      await vi.waitFor(() => expect(console.log).toHaveBeenCalledWith('[FileWatcher] Subscribed to:', P));

      fs.mkdirSync(path.join(dir, 'docs'));
      fs.writeFileSync(path.join(dir, 'docs', 'new.md'), '# new\n');
      fs.writeFileSync(path.join(dir, 'src', 'main.ts'), 'changed on disk\n');
      await vi.waitFor(() => {
        const docs = store.fileTree!.children!.find((n) => n.path === './docs');
        expect(docs?.type).toBe('directory');
        expect(docs?.children?.map((n) => n.path)).toEqual(['./docs/new.md']);
        expect(store.openFiles[0]!.content).toBe('changed on disk\n');
        expect(store.getFileGitStatus('src/main.ts')?.status).toBe('M');
      });
    });
  });
});
