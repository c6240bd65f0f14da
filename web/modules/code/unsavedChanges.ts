// Unsaved edits are settled with the user before their tabs go (a tab closed, a repository left, the
// window closed): one question for all of them. "Save" writes each, and a failed write is shown and stops
// everything with the text still in its tab, modified; "Don't Save" lets the edits go; "Cancel" keeps
// everything as it was. Questions come one after another, never two at once.
import { messageOf } from '../../services';
import { canonicalPath, samePath } from './paths';
import type { CodeState } from './state';
import type { OpenFile } from './types';
import { unsavedPrompt } from './unsavedPrompt';

interface UnsavedDeps {
  /** The project the tabs are held for. */
  tabsProject(): string | null;
  saveFile(projectId: string, path: string): Promise<void>;
  closeFile(path: string): void;
}

/** The save of a viewer that holds a file's edits itself; it rejects with the failure's text. */
export type ViewerSave = () => Promise<void>;

export function createUnsavedChanges(state: CodeState, deps: UnsavedDeps) {
  const viewerSaves = new Map<string, ViewerSave>();
  let queue: Promise<unknown> = Promise.resolve();

  /** A viewer that holds the file's edits (the JSON table) lends its save while it is shown. */
  function lendViewerSave(path: string, save: ViewerSave): () => void {
    const key = canonicalPath(path);
    viewerSaves.set(key, save);
    return () => {
      if (viewerSaves.get(key) === save) viewerSaves.delete(key);
    };
  }

  const isOpen = (file: OpenFile) => state.openFiles.value.includes(file);

  // A tab marked modified while its text is the saved one has its edits in its viewer.
  async function save(projectId: string, file: OpenFile): Promise<void> {
    const viewerSave = file.content === file.originalContent ? viewerSaves.get(canonicalPath(file.path)) : undefined;
    if (viewerSave) await viewerSave();
    else await deps.saveFile(projectId, file.path);
  }

  async function settle(paths: string[] | undefined): Promise<boolean> {
    const modified = state.openFiles.value.filter(
      (file) => file.isModified && (paths === undefined || paths.some((path) => samePath(path, file.path))),
    );
    if (modified.length === 0) return true;
    const prompt = unsavedPrompt();
    const answer = await prompt.ask(modified.map((file) => file.path));
    console.log('[CodeStore] Unsaved changes of', modified.length, 'files:', answer);
    if (answer === 'cancel') return false;
    if (answer === 'discard') return true;
    const projectId = deps.tabsProject();
    for (const file of modified) {
      if (!isOpen(file) || !file.isModified) continue;
      try {
        if (projectId === null) throw new Error('No project is open');
        await save(projectId, file);
      } catch (err) {
        prompt.saveFailed(file.path, messageOf(err, 'Failed to save file'));
        return false;
      }
    }
    return true;
  }

  /**
   * Settles the modified tabs among `paths` (all tabs without them) with the user. True when their tabs
   * may go: nothing was modified, the user chose "Don't Save", or every file was saved.
   */
  function settleUnsavedChanges(paths?: string[]): Promise<boolean> {
    const run = queue.then(() => settle(paths));
    queue = run.catch(() => undefined);
    return run;
  }

  /** Closes a file tab, after asking when it is modified. True when it was closed. */
  async function requestCloseFile(path: string): Promise<boolean> {
    if (!(await settleUnsavedChanges([path]))) return false;
    deps.closeFile(path);
    return true;
  }

  return { lendViewerSave, settleUnsavedChanges, requestCloseFile };
}
