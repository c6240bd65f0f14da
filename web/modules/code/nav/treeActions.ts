// What the explorer's row menus do. Rename, duplicate, delete and the submodule actions work on the
// store's current project; the terminal entries on the current repository's environment.
import { Dialog } from 'quasar';
import { messageOf } from '../../../services';
import { useGlobalStore } from '../../../app/stores/global';
import { useTerminalStore } from '../../terminal/terminalStore';
import { copyText } from '../clipboard';
import { useCodeModuleStore } from '../codeStore';
import { notifyFailure, notifySuccess } from '../notices';
import type { FileTreeNode, SubmoduleActionResult, SubmoduleInfo } from '../types';
import {
  editorEntry,
  folderTerminalEntry,
  openTerminalEntry,
  submoduleTerminalEntry,
  type TerminalEditor,
  type TerminalEntry,
} from './terminalEntries';
import RenameDialog from './RenameDialog.vue';
import { CONTAINER_ROOT, duplicateName, relativePath, renamedPath } from './treePaths';

const EDITOR_LOG_DELAY_MS = 500;

type SubmoduleAction = 'fetch' | 'pull' | 'push';

const SUBMODULE_ACTIONS: Record<SubmoduleAction, { verb: string; doing: string; fallback: string }> = {
  fetch: { verb: 'fetch', doing: 'fetching', fallback: 'Fetch failed' },
  pull: { verb: 'pull', doing: 'pulling', fallback: 'Pull failed' },
  push: { verb: 'push', doing: 'pushing', fallback: 'Push failed' },
};

const kindOf = (node: FileTreeNode) => (node.type === 'directory' ? 'folder' : 'file');

export function useTreeActions() {
  const store = useCodeModuleStore();
  const global = useGlobalStore();
  const environmentId = () => global.currentRepository?.environmentId;

  /** A refused entry (a name with a control character) opens nothing and is shown to the user. */
  function openTerminal(entry: TerminalEntry): 'opened' | 'refused' | 'no-environment' {
    const env = environmentId();
    if (!env) return 'no-environment';
    if (openTerminalEntry(entry, env, { terminal: useTerminalStore(), code: store })) return 'opened';
    notifyFailure('Not opened in a terminal: the name holds a control character');
    return 'refused';
  }

  function openInEditor(node: FileTreeNode, editor: TerminalEditor): void {
    const opened = openTerminal(editorEntry(editor, node));
    if (opened === 'no-environment') console.log('[TreeFileNode] No environment ID available');
    if (opened !== 'opened') return;
    const path = relativePath(node.path);
    setTimeout(() => console.log('[TreeFileNode] Opening ' + path + ' in ' + editor), EDITOR_LOG_DELAY_MS);
  }

  const openFolderTerminal = (node: FileTreeNode) => void openTerminal(folderTerminalEntry(node));
  const openSubmoduleTerminal = (submodule: SubmoduleInfo) => void openTerminal(submoduleTerminalEntry(submodule));

  const copyPath = (node: FileTreeNode) => copyText(`${CONTAINER_ROOT}/${relativePath(node.path)}`);
  const copyRelativePath = (node: FileTreeNode) => copyText(node.path);

  /** Runs a change of the tree; its failure is logged and shown with the service's text. */
  async function change(logLine: string, failure: string, run: () => Promise<void>): Promise<void> {
    try {
      await run();
    } catch (err) {
      console.error(logLine, err);
      notifyFailure(`${failure}: ${messageOf(err, 'Unknown error')}`);
    }
  }

  function rename(node: FileTreeNode): void {
    const project = store.currentProjectId;
    if (!project) return;
    Dialog.create({
      component: RenameDialog,
      componentProps: { title: `Rename ${kindOf(node)}`, message: `Enter new name for "${node.name}"`, name: node.name },
    }).onOk((value: string) => {
      const name = value ?? '';
      if (!name || name === node.name) return;
      // Moving refreshes the tree and the status.
      void change('[TreeFileNode] Failed to rename:', 'Failed to rename', async () => {
        await store.moveFile(project, node.path, renamedPath(node.path, name));
        notifySuccess(`Renamed to "${name}"`);
      });
    });
  }

  function duplicate(node: FileTreeNode): Promise<void> {
    const project = store.currentProjectId;
    if (!project) return Promise.resolve();
    const name = duplicateName(node.name);
    return change('[TreeFileNode] Failed to duplicate:', 'Failed to duplicate', async () => {
      await store.copyFile(project, node.path, renamedPath(node.path, name));
      await store.refreshTree(project);
      notifySuccess(`Created "${name}"`);
    });
  }

  function remove(node: FileTreeNode): void {
    const project = store.currentProjectId;
    if (!project) return;
    const kind = kindOf(node);
    const warning = kind === 'folder' ? ' This will delete all contents.' : '';
    Dialog.create({
      title: `Delete ${kind}`,
      message: `Are you sure you want to delete "${node.name}"?${warning}`,
      persistent: true,
      ok: { label: 'Delete', color: 'negative', flat: true },
      cancel: { label: 'Cancel', flat: true },
    }).onOk(() => {
      void change('[TreeFileNode] Failed to delete:', `Failed to delete ${kind}`, async () => {
        await store.deleteItem(project, node.path);
        await store.refreshTree(project);
      });
    });
  }

  async function submoduleAction(action: SubmoduleAction, submodule: SubmoduleInfo): Promise<void> {
    const project = store.currentProjectId;
    if (!project) return;
    const { verb, doing, fallback } = SUBMODULE_ACTIONS[action];
    const run = { fetch: store.fetchSubmoduleRemote, pull: store.pullSubmodule, push: store.pushSubmodule }[action];
    let answer: SubmoduleActionResult;
    try {
      answer = await run(project, submodule.path);
    } catch (err) {
      console.error(`[TreeFileNode] Error ${doing} submodule:`, err);
      notifyFailure(messageOf(err, fallback));
      return;
    }
    if (answer.success) return;
    console.error(`[TreeFileNode] Failed to ${verb} submodule:`, answer.stderr);
    notifyFailure(answer.stderr || answer.error || fallback);
  }

  return {
    openInEditor,
    openFolderTerminal,
    openSubmoduleTerminal,
    copyPath,
    copyRelativePath,
    rename,
    duplicate,
    remove,
    submoduleAction,
  };
}
