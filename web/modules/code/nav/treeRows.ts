// The explorer's rows: the tree flattened to the list of rows it shows, in the order it shows them.
// The explorer draws only the rows in view, so expanding every folder costs this walk, not the layout
// of every row.
import type { FileTreeNode } from '../types';
import { visibleChildren } from './treePaths';

/** One shown row: a node and its depth (0 for the children of the root). */
export interface TreeRow {
  node: FileTreeNode;
  depth: number;
}

/**
 * The rows below `root`: each shown child, followed by its own rows when it is an expanded folder.
 * `root` is read as it stands, so callers hand in the plain tree, not a reactive view of it.
 */
export function treeRows(root: FileTreeNode, isExpanded: (path: string) => boolean, showHiddenFiles: boolean): TreeRow[] {
  const rows: TreeRow[] = [];
  // A stack of the children still to show, one list per open folder, the innermost last.
  const levels: Array<{ nodes: FileTreeNode[]; next: number }> = [{ nodes: visibleChildren(root, showHiddenFiles), next: 0 }];
  while (levels.length) {
    const level = levels[levels.length - 1]!;
    if (level.next === level.nodes.length) {
      levels.pop();
      continue;
    }
    const node = level.nodes[level.next++]!;
    rows.push({ node, depth: levels.length - 1 });
    if (node.type === 'directory' && isExpanded(node.path)) {
      levels.push({ nodes: visibleChildren(node, showHiddenFiles), next: 0 });
    }
  }
  return rows;
}
