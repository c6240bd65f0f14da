// File tabs: open, edit, save, and the file operations of the explorer.
import { codeProjectKey, filesApi, messageOf } from '../../services';
import { extensionOf, languageForFile } from './language';
import { canonicalPath, isBelow, lastSegment, samePath } from './paths';
import { writeSetting } from './settingsWrites';
import type { CodeState } from './state';
import type { OpenFile } from './types';

// Database files are shown by their viewer, which reads them itself.
const UNREAD_EXTENSIONS = new Set(['sqlite', 'db', 'sqlite3']);
export const RECENT_SAVE_MS = 2000;

function isUnreadFile(name: string): boolean {
  return name.includes('.') && UNREAD_EXTENSIONS.has(extensionOf(name));
}

interface PendingOpen {
  epoch: number;
  promise: Promise<OpenFile>;
}

interface FileDeps {
  refreshGitStatus(projectId: string): Promise<void>;
  refreshTree(projectId: string): Promise<void>;
}

export function createFiles(state: CodeState, { refreshGitStatus, refreshTree }: FileDeps) {
  const { openFiles, activeFilePath, currentProjectId, recentSaves, error } = state;

  // The project the file tabs (and the expansions) are held for, and a count of the times they were
  // emptied for another project: a read that started before the last emptying adds no tab.
  const owner = { projectId: null as string | null, epoch: 0 };
  const pendingOpens = new Map<string, PendingOpen>();

  const findFile = (path: string): OpenFile | undefined => openFiles.value.find((f) => samePath(f.path, path));

  // The per-project keys follow the tabs only while they are the current project's.
  function ownsCurrentProject(): boolean {
    return currentProjectId.value !== null && owner.projectId === currentProjectId.value;
  }

  function writeProjectKeys(projectId: string, which: 'open-files' | 'active-file' | 'expanded-dirs'): void {
    const value =
      which === 'open-files'
        ? openFiles.value.map((f) => f.path)
        : which === 'active-file'
          ? activeFilePath.value
          : { ...state.expandedDirs.value };
    writeSetting(codeProjectKey(projectId, which), value);
  }

  function persist(which: 'open-files' | 'active-file' | 'expanded-dirs'): void {
    if (ownsCurrentProject()) writeProjectKeys(currentProjectId.value!, which);
  }

  /** Writes all three per-project keys of `projectId` when the tabs shown are that project's. */
  function saveProjectKeys(projectId: string): void {
    if (owner.projectId !== projectId) return;
    for (const which of ['open-files', 'active-file', 'expanded-dirs'] as const) writeProjectKeys(projectId, which);
  }

  /**
   * Empties the file tabs for `nextProject`. Their unsaved edits go with them: whoever empties them for
   * another project has settled those with the user first.
   */
  function clearFileTabs(nextProject: string | null): void {
    openFiles.value = [];
    activeFilePath.value = null;
    owner.projectId = nextProject;
    owner.epoch++;
  }

  function makeActive(path: string): void {
    activeFilePath.value = path;
    state.activeTerminalTabId.value = null;
    state.activeDiffTabId.value = null;
    persist('active-file');
  }

  // `added` runs as the tab is appended, before the page is drawn again.
  async function readTab(projectId: string, path: string, epoch: number, added?: (file: OpenFile) => void): Promise<OpenFile> {
    try {
      const name = lastSegment(path);
      const content = isUnreadFile(name) ? '' : ((await filesApi.readFile(projectId, path)).content ?? '');
      const record: OpenFile = {
        path,
        name,
        content,
        originalContent: content,
        language: languageForFile(name),
        isModified: false,
      };
      if (epoch !== owner.epoch) return record;
      const open = findFile(path);
      if (open) return open;
      owner.projectId ??= projectId;
      openFiles.value.push(record);
      persist('open-files');
      const file = openFiles.value[openFiles.value.length - 1]!;
      added?.(file);
      return file;
    } catch (err) {
      error.value = messageOf(err, 'Failed to open file');
      throw err;
    }
  }

  /** The tab of the path, opened with one read however many callers ask for it at once. */
  async function openFile(projectId: string, path: string, activate = true): Promise<OpenFile> {
    let file = findFile(path);
    // A tab this call reads is made active as it is appended, so the page draws the new tab and the
    // file's view in one go rather than the tab first and the view after.
    let activated = false;
    const activateAdded = (added: OpenFile) => {
      makeActive(added.path);
      activated = true;
    };
    if (!file) {
      const key = canonicalPath(path);
      let pending = pendingOpens.get(key);
      if (!pending || pending.epoch !== owner.epoch) {
        const epoch = owner.epoch;
        const promise = readTab(projectId, path, epoch, activate ? activateAdded : undefined);
        const entry: PendingOpen = { epoch, promise };
        pendingOpens.set(key, entry);
        const settle = () => {
          if (pendingOpens.get(key) === entry) pendingOpens.delete(key);
        };
        promise.then(settle, settle);
        pending = entry;
      }
      const read = await pending.promise;
      file = findFile(path) ?? read;
    }
    if (activate && !activated && findFile(file.path)) makeActive(file.path);
    return file;
  }

  function setActiveFile(path: string): void {
    makeActive(path);
  }

  function closeFile(path: string): void {
    const at = openFiles.value.findIndex((f) => samePath(f.path, path));
    if (at < 0) return;
    const wasActive = activeFilePath.value !== null && samePath(activeFilePath.value, path);
    openFiles.value.splice(at, 1);
    persist('open-files');
    if (!wasActive) return;
    activeFilePath.value = openFiles.value[Math.min(at, openFiles.value.length - 1)]?.path ?? null;
    persist('active-file');
  }

  function updateFileContent(path: string, text: string): void {
    const file = findFile(path);
    if (!file) return;
    file.content = text;
    file.isModified = text !== file.originalContent;
  }

  async function saveFile(projectId: string, path: string): Promise<void> {
    const file = findFile(path);
    // A file marked modified with its text unchanged is saved by its own viewer.
    if (!file || (file.isModified && file.content === file.originalContent)) return;
    const key = canonicalPath(path);
    recentSaves.value.set(key, Date.now());
    try {
      const written = file.content;
      await filesApi.writeFile(projectId, file.path, written);
      file.originalContent = written;
      file.isModified = file.content !== written;
      const now = Date.now();
      for (const [savedPath, at] of recentSaves.value) if (now - at > RECENT_SAVE_MS) recentSaves.value.delete(savedPath);
      await refreshGitStatus(projectId);
    } catch (err) {
      error.value = messageOf(err, 'Failed to save file');
      throw err;
    }
  }

  async function saveAllFiles(projectId: string): Promise<void> {
    for (const file of openFiles.value.filter((f) => f.isModified)) await saveFile(projectId, file.path);
  }

  // Runs one file operation: its failure sets `error` (the fallback when it has no text) and is passed on.
  async function fileOperation(fallback: string, run: () => Promise<unknown>): Promise<void> {
    try {
      await run();
    } catch (err) {
      error.value = messageOf(err, fallback);
      throw err;
    }
  }

  // Tabs of the moved file, or of files inside a moved folder, follow it to its new place.
  function repointTabs(from: string, to: string): void {
    const source = canonicalPath(from);
    const moved = (path: string) =>
      samePath(path, from) ? to : isBelow(path, from) ? to + canonicalPath(path).slice(source.length) : null;
    let changed = false;
    for (const file of openFiles.value) {
      const path = moved(file.path);
      if (path === null) continue;
      file.path = path;
      file.name = lastSegment(path);
      file.language = languageForFile(file.name);
      changed = true;
    }
    const active = activeFilePath.value === null ? null : moved(activeFilePath.value);
    if (active !== null) activeFilePath.value = active;
    if (!changed) return;
    persist('open-files');
    if (active !== null) persist('active-file');
  }

  async function moveFile(projectId: string, from: string, to: string): Promise<void> {
    await fileOperation('Failed to move file', () => filesApi.moveFile(projectId, from, to));
    repointTabs(from, to);
    await refreshTree(projectId);
    await refreshGitStatus(projectId);
  }

  async function copyFile(projectId: string, from: string, to: string): Promise<void> {
    await fileOperation('Failed to copy file', () => filesApi.copyFile(projectId, from, to));
    console.log('[CodeStore] File copied:', from, '->', to);
  }

  async function createFile(projectId: string, path: string, content = ''): Promise<void> {
    await fileOperation('Failed to create file', () => filesApi.writeFile(projectId, path, content));
    console.log('[CodeStore] File created:', path);
  }

  async function createFolder(projectId: string, path: string): Promise<void> {
    await fileOperation('Failed to create folder', () => filesApi.createDirectory(projectId, path));
    console.log('[CodeStore] Folder created:', path);
  }

  async function importFile(projectId: string, path: string, content: string, isBase64: boolean): Promise<void> {
    await fileOperation('Failed to import file', () =>
      isBase64 ? filesApi.uploadFile(projectId, path, content) : filesApi.writeFile(projectId, path, content),
    );
    console.log('[CodeStore] File imported:', path);
  }

  async function deleteItem(projectId: string, path: string): Promise<void> {
    await fileOperation('Failed to delete item', () => filesApi.deleteFile(projectId, path));
    closeFile(path);
    for (const file of openFiles.value.filter((f) => isBelow(f.path, path))) closeFile(file.path);
    console.log('[CodeStore] Item deleted:', path);
  }

  return {
    owner: {
      projectId: () => owner.projectId,
      epoch: () => owner.epoch,
    },
    findFile,
    persist,
    saveProjectKeys,
    clearFileTabs,
    openFile,
    setActiveFile,
    closeFile,
    updateFileContent,
    saveFile,
    saveAllFiles,
    moveFile,
    copyFile,
    createFile,
    createFolder,
    importFile,
    deleteItem,
  };
}
