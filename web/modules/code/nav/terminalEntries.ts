// The explorer's terminal entries: Open in Vim, Open in Nano and Open Terminal Here each start a
// terminal session and show it as a tab whose command takes the terminal to the file's folder (or
// the folder itself). Paths typed into the terminal are single shell words; a name holding a
// control character opens nothing.
import { hasControlCharacter, shellQuotePath } from '../../../services/shellQuote';
import type { TerminalSession } from '../../terminal/terminalStore';
import type { FileTreeNode, SubmoduleInfo, TerminalTab, TerminalTabFields } from '../types';
import { CONTAINER_ROOT, parentPath, relativePath } from './treePaths';

export type TerminalEditor = 'vim' | 'nano';

export interface TerminalEntry {
  name: string;
  cwd: string;
  command: string;
  filePath?: string;
}

const containerPath = (folder: string) => (folder ? `${CONTAINER_ROOT}/${folder}` : CONTAINER_ROOT);
const cdInto = (folder: string) => `cd ${shellQuotePath(folder)}`;

/** The editor on the file, run in the file's folder. */
export function editorEntry(editor: TerminalEditor, node: FileTreeNode): TerminalEntry {
  const path = relativePath(node.path);
  const folder = parentPath(path) === '.' ? '' : parentPath(path);
  const edit = `${editor} ${shellQuotePath(folder ? path.slice(folder.length + 1) : path)}`;
  return {
    name: `${editor}: ${node.name}`,
    cwd: containerPath(folder),
    command: folder ? `${cdInto(folder)} && ${edit}` : edit,
    filePath: node.path,
  };
}

function folderEntry(name: string, path: string): TerminalEntry {
  const folder = relativePath(path);
  return { name: `Terminal: ${name}`, cwd: containerPath(folder), command: cdInto(folder) };
}

export const folderTerminalEntry = (node: FileTreeNode) => folderEntry(node.name, node.path);
export const submoduleTerminalEntry = (submodule: SubmoduleInfo) => folderEntry(submodule.name, submodule.path);

/** What an entry asks of the terminal store's `createSession`. */
export interface EntrySessionOptions {
  environmentId: string;
  name: string;
  cwd: string;
}

export interface TerminalEntryStores {
  terminal: { createSession(options: EntrySessionOptions): TerminalSession };
  code: { openTerminalTab(fields: TerminalTabFields): TerminalTab };
}

/**
 * A new session of the environment for the entry, shown as the active tab; null, with nothing
 * opened, when the entry's command holds a control character.
 */
export function openTerminalEntry(entry: TerminalEntry, environmentId: string, stores: TerminalEntryStores): TerminalTab | null {
  if (hasControlCharacter(entry.command)) {
    console.warn('[TreeFileNode] Not typing a name with a control character into a terminal:', JSON.stringify(entry.command));
    return null;
  }
  const session = stores.terminal.createSession({ environmentId, name: entry.name, cwd: entry.cwd });
  return stores.code.openTerminalTab({
    sessionId: session.id,
    tmuxSessionId: session.tmuxSessionId ?? '',
    name: entry.name,
    filePath: entry.filePath,
    command: entry.command,
  });
}
