// Paths and names of the explorer's actions.
import { compareNodes } from '../fileTree';
import { canonicalPath } from '../paths';
import type { FileTreeNode } from '../types';

/** Where the working copy lies inside an environment's container. */
export const CONTAINER_ROOT = '/home/developer/project';

/** The shown children of a folder: names beginning with "." only with hidden files shown. */
export function visibleChildren(node: FileTreeNode, showHiddenFiles: boolean): FileTreeNode[] {
  const children = node.children ?? [];
  const shown = showHiddenFiles ? [...children] : children.filter((child) => !child.name.startsWith('.'));
  return shown.sort(compareNodes);
}

/** The path without its leading "./". */
export const relativePath = canonicalPath;

/** The folder holding `path`: the text before its last "/", or "." when there is none. */
export function parentPath(path: string): string {
  const cut = path.lastIndexOf('/');
  return cut <= 0 ? '.' : path.slice(0, cut);
}

/** The copy's name: "-copy" before the last "." unless that "." begins the name. */
export function duplicateName(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? `${name.slice(0, dot)}-copy${name.slice(dot)}` : `${name}-copy`;
}

/** The path with its last segment replaced by `name`. */
export function renamedPath(path: string, name: string): string {
  const cut = path.lastIndexOf('/');
  return cut < 0 ? name : `${path.slice(0, cut + 1)}${name}`;
}

/** The path an item dragged onto `target` gets: "./<name>" for the root, else "<target>/<name>". */
export function pathInFolder(target: string, name: string): string {
  return target === '.' ? `./${name}` : `${target}/${name}`;
}

export function findNode(root: FileTreeNode | null, path: string): FileTreeNode | undefined {
  if (!root) return undefined;
  const wanted = canonicalPath(path);
  const pending = [root];
  while (pending.length) {
    const node = pending.pop()!;
    if (canonicalPath(node.path) === wanted) return node;
    if (node.children) pending.push(...node.children);
  }
  return undefined;
}

/**
 * The folder the new-item dialogs create in, from the explorer's selection: a selected folder
 * itself, else the folder of the selected path; empty for the root or no selection.
 */
export function dialogLocation(selectedPath: string | null, root: FileTreeNode | null): string {
  if (selectedPath === null || selectedPath === '.') return '';
  if (findNode(root, selectedPath)?.type === 'directory') return selectedPath;
  const parent = parentPath(selectedPath);
  return parent === '.' ? '' : parent;
}

/** The new item's path: "<location>/<name>", or the name alone at the root. */
export function newItemPath(location: string, name: string): string {
  return location ? `${location}/${name}` : name;
}

/**
 * Why a name typed into a new-item dialog is refused, or null when it is taken: it must stay
 * inside the working copy, so no absolute path and no ".." segment.
 */
export function refusedItemName(name: string): string | null {
  if (name.startsWith('/') || name.startsWith('\\')) return 'The name must not be an absolute path';
  if (name.split(/[/\\]/).includes('..')) return 'The name must not contain ".."';
  return null;
}
