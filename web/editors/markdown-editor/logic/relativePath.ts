// Paths of the file tree are repository-relative, "./"-prefixed below the root.

function segments(path: string): string[] {
  return path.replace(/^\.\//, '').split('/');
}

/**
 * The path of `target` as a link written in `fromFile` sees it: one ".." for each directory of the
 * file that the target does not share, then the rest of the target's path. A target in the file's
 * own directory is its name alone; the directory itself is ".".
 */
export function relativePath(fromFile: string, target: string): string {
  const directory = segments(fromFile).slice(0, -1);
  const targetSegments = segments(target);
  let shared = 0;
  while (shared < directory.length && shared < targetSegments.length && directory[shared] === targetSegments[shared]) shared++;
  const parts = [...directory.slice(shared).map(() => '..'), ...targetSegments.slice(shared)];
  // Nothing left: the target is the file's own directory.
  return parts.length > 0 ? parts.join('/') : '.';
}
