// The explorer tree: built from the service's flat listing, then changed node by node.
import type { FileTreeEntry } from '../../services/clients/files';
import { canonicalPath, treePath } from './paths';
import type { FileTreeNode } from './types';

// One collator gives localeCompare's order at a fraction of its cost on large trees.
const collator = new Intl.Collator();

/** Directories before files; within a kind, names in locale order. */
export function compareNodes(a: FileTreeNode, b: FileTreeNode): number {
  if (a.type !== b.type) return a.type === 'directory' ? -1 : 1;
  return collator.compare(a.name, b.name);
}

function sortTree(node: FileTreeNode): void {
  const pending = [node];
  while (pending.length) {
    const children = pending.pop()!.children;
    if (!children) continue;
    children.sort(compareNodes);
    for (const child of children) if (child.children) pending.push(child);
  }
}

export function rootNode(): FileTreeNode {
  return { name: '.', path: '.', type: 'directory', children: [] };
}

/**
 * The tree of the listing's entries. An entry whose parent is not listed is dropped; one path
 * gives one node however often it is listed.
 */
export function buildFileTree(entries: readonly FileTreeEntry[]): FileTreeNode {
  const root = rootNode();
  const directories = new Map<string, FileTreeNode>([['.', root]]);
  for (const entry of entries) {
    if (entry.type === 'directory') {
      directories.set(entry.path, { name: entry.name, path: entry.path, type: 'directory', children: [] });
    }
  }
  const attached = new Set<string>();
  for (const entry of entries) {
    const parent = directories.get(entry.parent);
    if (!parent || attached.has(entry.path)) continue;
    if (entry.type === 'directory') {
      parent.children!.push(directories.get(entry.path)!);
    } else {
      parent.children!.push({ name: entry.name, path: entry.path, type: 'file' });
    }
    attached.add(entry.path);
  }
  sortTree(root);
  return root;
}

/** Every node of the tree below (and including) `root` by canonical path. */
export function indexTree(root: FileTreeNode): Map<string, FileTreeNode> {
  const index = new Map<string, FileTreeNode>();
  const pending = [root];
  while (pending.length) {
    const node = pending.pop()!;
    const key = canonicalPath(node.path);
    if (!index.has(key)) index.set(key, node);
    if (node.children) for (let i = node.children.length - 1; i >= 0; i--) pending.push(node.children[i]!);
  }
  return index;
}

/** Every directory below the root, in tree order. */
export function directoriesBelow(root: FileTreeNode): string[] {
  const paths: string[] = [];
  const visit = (node: FileTreeNode) => {
    for (const child of node.children ?? []) {
      if (child.type !== 'directory') continue;
      paths.push(child.path);
      visit(child);
    }
  };
  visit(root);
  return paths;
}

/** Where `node` goes in a sorted child list: after every child that does not sort after it. */
export function sortedPosition(children: readonly FileTreeNode[], node: FileTreeNode): number {
  let low = 0;
  let high = children.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (compareNodes(children[middle]!, node) <= 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

export function newNode(canonical: string, name: string, isDirectory: boolean): FileTreeNode {
  const path = treePath(canonical);
  return isDirectory ? { name, path, type: 'directory', children: [] } : { name, path, type: 'file' };
}
