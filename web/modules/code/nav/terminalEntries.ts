// The explorer's terminal entries: Open in Vim, Open in Nano and Open Terminal Here each start a
// terminal session and show it as a tab. Paths typed into the terminal are single shell words.
import { shellQuotePath } from '../../../services/shell-quote';
import type { TerminalSession } from '../../terminal/terminalStore';
import type { FileTreeNode, SubmoduleInfo, TerminalTab, TerminalTabFields } from '../types';
import { CONTAINER_ROOT, relativePath } from './treePaths';

export type TerminalEditor = 'vim' | 'nano';

export interface TerminalEntry {
  name: string;
  cwd: string;
  command: string;
  filePath?: string;
}

export function editorEntry(editor: TerminalEditor, node: FileTreeNode): TerminalEntry {
  return {
    name: `${editor}: ${node.name}`,
    cwd: CONTAINER_ROOT,
    command: `${editor} ${shellQuotePath(relativePath(node.path))}`,
    filePath: node.path,
  };
}

export function folderTerminalEntry(node: FileTreeNode): TerminalEntry {
  const folder = relativePath(node.path);
  return { name: `Terminal: ${node.name}`, cwd: `${CONTAINER_ROOT}/${folder}`, command: `cd ${shellQuotePath(folder)}` };
}

export function submoduleTerminalEntry(submodule: SubmoduleInfo): TerminalEntry {
  const folder = relativePath(submodule.path);
  return { name: `Terminal: ${submodule.name}`, cwd: `${CONTAINER_ROOT}/${folder}`, command: `cd ${shellQuotePath(folder)}` };
}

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

/** A new session of the environment for the entry, shown as the active tab. */
export function openTerminalEntry(entry: TerminalEntry, environmentId: string, stores: TerminalEntryStores): TerminalTab {
  const session = stores.terminal.createSession({ environmentId, name: entry.name, cwd: entry.cwd });
  return stores.code.openTerminalTab({
    sessionId: session.id,
    tmuxSessionId: session.tmuxSessionId ?? '',
    name: entry.name,
    filePath: entry.filePath,
    command: entry.command,
  });
}
