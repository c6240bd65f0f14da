// Leaving the pop-out window: inside the shell through its event and window interfaces, in a browser
// as a page would.
import { isZelvo } from '../../../app/platform';
import type { PopBackPayload } from './popupQuery';

async function closeShellWindow(): Promise<void> {
  const { getCurrentWindow } = await import('@zelvo/api/window');
  await getCurrentWindow().close();
}

/** Hands the terminal back to the main window and closes this one; a failure leaves the window open. */
export async function popBack(payload: PopBackPayload): Promise<void> {
  if (!isZelvo()) {
    const opener = window.opener as Window | null;
    if (opener && !opener.closed) opener.focus();
    window.close();
    return;
  }
  try {
    const { emit } = await import('@zelvo/api/event');
    await emit('terminal-pop-back', payload);
    await closeShellWindow();
  } catch (error) {
    console.error('[TerminalPopup] Failed to pop back:', error);
  }
}

export async function closePopup(): Promise<void> {
  if (!isZelvo()) {
    window.close();
    return;
  }
  try {
    await closeShellWindow();
  } catch (error) {
    console.error('[TerminalPopup] Failed to close window:', error);
    window.close();
  }
}
