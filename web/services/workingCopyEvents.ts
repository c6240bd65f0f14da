// Changes of a working copy's branch that one part of the page makes and others follow: a commit moves
// the branch ahead of its upstream, a switch puts another branch (and other files) in the folder.
export type WorkingCopyChange = 'commit' | 'switch';

type Listener = (projectId: string, change: WorkingCopyChange) => void;

const listeners = new Set<Listener>();

/** Follows the changes; the returned function stops following. */
export function onWorkingCopyChange(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function announceWorkingCopyChange(projectId: string, change: WorkingCopyChange): void {
  for (const listener of [...listeners]) {
    try {
      listener(projectId, change);
    } catch (err) {
      console.error('[WorkingCopy] Listener error:', err);
    }
  }
}
