// Changes of the working copy made outside the editor: the tree, the open tabs and the git status follow.
import { reactive, toRaw } from 'vue';
import { fileWatcher, filesApi, type FileChangeEvent } from '../../services';
import { isZelvo } from '../../app/platform/shellDetection';
import { LOCAL_OWNER, useGlobalStore } from '../../app/stores/global';
import { newNode } from './fileTree';
import { canonicalPath, workingCopyPieces } from './paths';
import { TreeEditor } from './treeEditor';
import { RECENT_SAVE_MS } from './files';
import type { CodeState } from './state';
import type { FileTreeNode, OpenFile } from './types';

export const FULL_REFRESH_DELAY_MS = 500;

interface FileChangeDeps {
  findFile(path: string): OpenFile | undefined;
  closeFile(path: string): void;
  tabsEpoch(): number;
  refreshTree(projectId: string): Promise<void>;
  refreshGitStatus(projectId: string): Promise<void>;
  fetchSubmodules(projectId: string): Promise<void>;
  submodulePaths(): Set<string>;
}

export function createFileChanges(state: CodeState, deps: FileChangeDeps) {
  const { fileTree, currentProjectId, isWatching } = state;
  let removeCallback: (() => void) | null = null;
  let refreshTimer: ReturnType<typeof setTimeout> | null = null;
  // Counts starts and stops, so that a subscription that completes after a newer one registers nothing.
  let watchTurn = 0;
  let editor: TreeEditor | null = null;

  // The editor of the tree on display; a tree loaded since the last batch gets a new one.
  function editorOf(root: FileTreeNode): TreeEditor {
    if (editor?.root !== root) editor = new TreeEditor(root, (target) => reactive(target) as typeof target);
    return editor;
  }

  function dropCallback(): void {
    removeCallback?.();
    removeCallback = null;
  }

  async function startWatching(projectId: string): Promise<void> {
    const turn = ++watchTurn;
    dropCallback();
    const global = useGlobalStore();
    const isLocalRepo = isZelvo() && global.currentOwner?.id === LOCAL_OWNER.id;
    const repoPath = global.currentRepository?.path;
    console.log('[CodeStore] Starting file watcher:', { projectId, isLocalRepo, repoPath });
    try {
      // An imported folder's path ("local:container://<id>") is mapped to its folder by the watcher.
      await fileWatcher.subscribe(projectId, isLocalRepo ? { isLocal: true, localPath: repoPath } : { isLocal: false });
      if (turn !== watchTurn) return;
      isWatching.value = true;
      removeCallback = fileWatcher.onFileChange(applyFileChanges);
      const source = isLocalRepo ? '(local)' : isZelvo() ? '(native)' : '(cloud)';
      console.log('[CodeStore] File watcher started for:', projectId, source);
    } catch (err) {
      if (turn !== watchTurn) return;
      console.error('[CodeStore] Failed to start file watcher:', err);
      isWatching.value = false;
    }
  }

  function stopWatching(): void {
    watchTurn++;
    dropCallback();
    fileWatcher.unsubscribe();
    isWatching.value = false;
    if (refreshTimer !== null) clearTimeout(refreshTimer);
    refreshTimer = null;
  }

  // One full fetch 500 ms after the last batch that could not be applied node by node, or that made a folder.
  function scheduleFullRefresh(): void {
    if (refreshTimer !== null) clearTimeout(refreshTimer);
    refreshTimer = setTimeout(() => {
      refreshTimer = null;
      console.log('[CodeStore] Triggering full tree refresh due to missing parent nodes');
      const projectId = currentProjectId.value;
      if (projectId !== null) void deps.refreshTree(projectId);
    }, FULL_REFRESH_DELAY_MS);
  }

  // The store's own saves echo back as changes: those within 2000 ms are not reloaded.
  async function reloadFile(projectId: string, path: string): Promise<void> {
    const file = deps.findFile(path);
    if (!file) return;
    if (file.isModified) {
      console.log('[CodeStore] Skipping reload for modified file:', path);
      return;
    }
    const savedAt = state.recentSaves.value.get(path);
    if (savedAt !== undefined && Date.now() - savedAt < RECENT_SAVE_MS) {
      console.log('[CodeStore] Skipping reload for recently saved file:', path);
      return;
    }
    const epoch = deps.tabsEpoch();
    try {
      const { content } = await filesApi.readFile(projectId, file.path);
      // Checked when the read is back: a tab edited, closed or switched away meanwhile keeps its text.
      const now = deps.findFile(path);
      if (!now || now.isModified || deps.tabsEpoch() !== epoch || currentProjectId.value !== projectId) return;
      if (typeof content !== 'string' || content === now.content) return;
      now.content = content;
      now.originalContent = content;
      console.log('[CodeStore] Reloaded file:', path);
    } catch (err) {
      console.error('[CodeStore] Failed to reload file:', path, err);
    }
  }

  // Every open tab without unsaved edits takes the text on disk (another branch was put in place).
  function reloadOpenFiles(projectId: string): Promise<void> {
    return Promise.all(state.openFiles.value.map((f) => reloadFile(projectId, f.path))).then(() => undefined);
  }

  function refreshStatusAfterBatch(projectId: string): void {
    void deps.refreshGitStatus(projectId).then(() => {
      if (currentProjectId.value !== projectId || state.submodules.value.length === 0) return;
      const submodulePaths = deps.submodulePaths();
      if ([...state.gitStatus.value.keys()].some((path) => submodulePaths.has(path))) void deps.fetchSubmodules(projectId);
    });
  }

  function applyFileChanges(batch: FileChangeEvent[]): void {
    const root = fileTree.value;
    if (!root) return;
    console.log('[CodeStore] Processing', batch.length, 'file changes');
    const tree = editorOf(toRaw(root));
    const projectId = currentProjectId.value;
    let treeChanged = false;
    let fullRefresh = false;
    let gitChanged = false;

    for (const event of batch) {
      if (typeof event?.path !== 'string') continue;
      const path = canonicalPath(event.path);
      if (path === '.git' || path.startsWith('.git/')) {
        gitChanged = true;
        console.log('[CodeStore] Git directory changed:', path);
        continue;
      }
      // Paths that cannot name an item of the working copy are skipped.
      const pieces = workingCopyPieces(event.path);
      if (!pieces) continue;
      const canonical = pieces.join('/');
      const name = pieces[pieces.length - 1]!;
      const parent = pieces.length > 1 ? pieces.slice(0, -1).join('/') : '.';
      if (event.type === 'add') {
        if (tree.insert(parent, newNode(canonical, name, event.isDirectory === true))) treeChanged = true;
        else fullRefresh = true;
        // What was made in a new folder before the watcher watched it is never told: the listing is
        // fetched again once the changes have settled.
        if (event.isDirectory === true) fullRefresh = true;
      } else if (event.type === 'unlink') {
        if (tree.remove(canonical)) treeChanged = true;
        const file = event.isDirectory ? undefined : deps.findFile(canonical);
        // A tab with unsaved edits stays: closing it would lose them, and saving writes the file again.
        if (file?.isModified) console.log('[CodeStore] Keeping unsaved edits of deleted file:', canonical);
        else if (file) deps.closeFile(file.path);
      } else if (event.type === 'change' && !event.isDirectory && projectId !== null && deps.findFile(canonical)) {
        void reloadFile(projectId, canonical);
      }
    }

    if (treeChanged) {
      const copy = { ...tree.root };
      tree.replaceRoot(copy);
      fileTree.value = copy;
      console.log('[CodeStore] File tree updated');
    }
    if (fullRefresh && projectId !== null) scheduleFullRefresh();
    if (projectId !== null) {
      if (gitChanged) console.log('[CodeStore] Refreshing git status due to .git directory change');
      refreshStatusAfterBatch(projectId);
    }
  }

  return { startWatching, stopWatching, applyFileChanges, reloadOpenFiles };
}
