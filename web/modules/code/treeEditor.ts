// Changes of the explorer tree in place, node by node, with an index by canonical path kept beside it.
import { canonicalPath, treePath } from './paths';
import { indexTree, sortedPosition } from './fileTree';
import type { FileTreeNode } from './types';

/** Gives the object to change: the reactive view of a node, so that views follow the change. */
export type Live = <T extends object>(target: T) => T;

export class TreeEditor {
  private index: Map<string, FileTreeNode>;
  private top: FileTreeNode;

  constructor(
    root: FileTreeNode,
    private readonly live: Live = (target) => target,
  ) {
    this.top = root;
    this.index = indexTree(root);
  }

  get root(): FileTreeNode {
    return this.top;
  }

  find(canonical: string): FileTreeNode | undefined {
    return this.index.get(canonical);
  }

  /** The root takes a copy of itself (a new object for its views); the nodes below stay. */
  replaceRoot(copy: FileTreeNode): void {
    this.top = copy;
    this.index.set('.', copy);
  }

  /**
   * Puts `node` under the directory `parentCanonical`, making missing directories on the way.
   * A node of the same path is replaced where it stands. False when the parent is no directory.
   */
  insert(parentCanonical: string, node: FileTreeNode): boolean {
    const parent = this.find(parentCanonical) ?? this.makeDirectories(parentCanonical);
    if (!parent || parent.type !== 'directory' || !parent.children) {
      console.warn('[CodeStore] Could not find or create parent for:', parentCanonical);
      return false;
    }
    const canonical = canonicalPath(node.path);
    const children = this.live(parent).children!;
    const existing = parent.children.findIndex((child) => canonicalPath(child.path) === canonical);
    if (existing >= 0) {
      this.forget(parent.children[existing]!);
      children.splice(existing, 1, node);
    } else {
      children.splice(sortedPosition(parent.children, node), 0, node);
    }
    this.remember(node);
    return true;
  }

  /** Takes the node `canonical` out of its parent; false when there was none. */
  remove(canonical: string): boolean {
    const cut = canonical.lastIndexOf('/');
    const parent = this.find(cut < 0 ? '.' : canonical.slice(0, cut));
    if (!parent?.children) return false;
    const at = parent.children.findIndex((child) => canonicalPath(child.path) === canonical);
    if (at < 0) return false;
    this.forget(parent.children[at]!);
    this.live(parent).children!.splice(at, 1);
    return true;
  }

  // Walks from the root along the pieces of the path, making each directory that is missing.
  private makeDirectories(canonical: string): FileTreeNode | undefined {
    let node = this.top;
    let path = '';
    for (const piece of canonical.split('/').filter((p) => p !== '' && p !== '.')) {
      if (!node.children) return undefined;
      path = path ? `${path}/${piece}` : piece;
      let next = this.find(path);
      if (!next) {
        next = { name: piece, path: treePath(path), type: 'directory', children: [] };
        this.live(node).children!.splice(sortedPosition(node.children, next), 0, next);
        this.remember(next);
      }
      node = next;
    }
    return node;
  }

  private remember(node: FileTreeNode): void {
    for (const [key, value] of indexTree(node)) this.index.set(key, value);
  }

  private forget(node: FileTreeNode): void {
    for (const key of indexTree(node).keys()) this.index.delete(key);
  }
}
