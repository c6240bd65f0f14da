import { isZelvo } from './shellDetection';

// Before the shell lets the main window go (its close button, Close Window, Quit) it asks the page. The
// page answers at once: true lets the window go now; false keeps it while the user is asked, and the
// user's choice follows through the shell's `answer_close_request`. What the page must settle first
// comes from the guards that the modules add.
export interface CloseGuard {
  /** True while the guard has something to settle before the page may go. */
  pending(): boolean;
  /** Settles it with the user; true when the page may go. */
  settle(): Promise<boolean>;
}

declare global {
  interface Window {
    __QUORVEL_CLOSE_REQUEST__?: () => boolean;
  }
}

const guards = new Set<CloseGuard>();
let question: Promise<void> | null = null;

async function tellShell(close: boolean): Promise<void> {
  try {
    const { invoke } = await import('@zelvo/api/core');
    await invoke('answer_close_request', { close });
  } catch (error) {
    console.error('[Shell] Could not answer the close request:', error);
  }
}

async function settleAll(waiting: CloseGuard[]): Promise<boolean> {
  for (const guard of waiting) {
    try {
      if (!(await guard.settle())) return false;
    } catch (error) {
      // The work it guards is kept: the window stays, and the next request asks again.
      console.error('[Shell] A close guard failed:', error);
      return false;
    }
  }
  return true;
}

/** The page's answer to the shell's close request. */
export function closeRequested(): boolean {
  // The user is being asked already: that question's answer is the answer.
  if (question) return false;
  const waiting = [...guards].filter((guard) => guard.pending());
  if (waiting.length === 0) return true;
  question = settleAll(waiting)
    .then(tellShell)
    .finally(() => {
      question = null;
    });
  return false;
}

/** Adds a guard; the returned function removes it. */
export function addCloseGuard(guard: CloseGuard): () => void {
  if (isZelvo()) window.__QUORVEL_CLOSE_REQUEST__ = closeRequested;
  guards.add(guard);
  return () => guards.delete(guard);
}
