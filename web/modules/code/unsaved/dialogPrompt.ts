// The code module's questions about unsaved edits, as a dialog, and its failed saves as notifications.
import { Dialog } from 'quasar';
import { lastSegment } from '../paths';
import { notifyFailure } from '../notices';
import type { UnsavedAnswer, UnsavedPrompt } from '../unsavedPrompt';
import UnsavedChangesDialog from './UnsavedChangesDialog.vue';

export const dialogPrompt: UnsavedPrompt = {
  ask: (paths) =>
    new Promise<UnsavedAnswer>((resolve) => {
      Dialog.create({ component: UnsavedChangesDialog, componentProps: { paths } })
        .onOk((answer: UnsavedAnswer) => resolve(answer))
        .onCancel(() => resolve('cancel'));
    }),
  saveFailed: (path, message) => notifySaveFailure(path, message),
};

/** A save that failed, with the failure's text; the text stays in its tab. */
export function notifySaveFailure(path: string, message: string): void {
  console.error('[CodeMain] Failed to save:', path, message);
  notifyFailure(`Failed to save "${lastSegment(path)}": ${message}`);
}
