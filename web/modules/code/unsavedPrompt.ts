// How the code module asks the user about unsaved edits, registered by the module's user interface at
// start-up so that the store's rules stay free of views.

/** "Save" writes the files, "Don't Save" lets the edits go, "Cancel" keeps everything as it was. */
export type UnsavedAnswer = 'save' | 'discard' | 'cancel';

export interface UnsavedPrompt {
  /** One question for all these files (paths as their tabs hold them). */
  ask(paths: string[]): Promise<UnsavedAnswer>;
  /** Shows that a file could not be saved, with the failure's text. */
  saveFailed(path: string, message: string): void;
}

// Without a prompt nobody can answer, so nothing is written and nothing is let go.
const KEEP_EVERYTHING: UnsavedPrompt = {
  ask: async (paths) => {
    console.warn('[CodeStore] Nobody to ask about unsaved changes; keeping them:', paths);
    return 'cancel';
  },
  saveFailed: (path, message) => console.error('[CodeStore] Failed to save', path, message),
};

let prompt: UnsavedPrompt = KEEP_EVERYTHING;

export function setUnsavedPrompt(next: UnsavedPrompt | null): void {
  prompt = next ?? KEEP_EVERYTHING;
}

export function unsavedPrompt(): UnsavedPrompt {
  return prompt;
}
