// Project paths: the tree holds "./a/b", other callers may send "a/b"; both name one item.

/** The path with one leading "./" removed; "." stays ".". */
export function canonicalPath(path: string): string {
  return path.startsWith('./') ? path.slice(2) : path;
}

export function samePath(a: string, b: string): boolean {
  return canonicalPath(a) === canonicalPath(b);
}

/** The last "/"-segment of a path, or the whole path when that is empty. */
export function lastSegment(path: string): string {
  const segment = path.slice(path.lastIndexOf('/') + 1);
  return segment === '' ? path : segment;
}

/** Whether `path` lies below the folder `folder` (not the folder itself). */
export function isBelow(path: string, folder: string): boolean {
  return canonicalPath(path).startsWith(canonicalPath(folder) + '/');
}

/** The tree's form of a canonical path. */
export function treePath(canonical: string): string {
  return canonical === '.' ? '.' : `./${canonical}`;
}

/**
 * The pieces of a path reported by a file watcher, or null when the path cannot name an item of
 * the working copy: empty, absolute, or climbing out with "..".
 */
export function workingCopyPieces(path: string): string[] | null {
  if (path === '' || path.startsWith('/')) return null;
  const pieces = canonicalPath(path)
    .split('/')
    .filter((piece) => piece !== '' && piece !== '.');
  if (pieces.length === 0 || pieces.includes('..')) return null;
  return pieces;
}
