// Auto-save of the editing pane in the store's four modes. One run at a time: triggers that come while
// a run is going make one more run after it, when a file is still modified (text typed while a save was
// on its way is saved too). The mode is read each time a trigger happens.
import { onBeforeUnmount, onMounted } from 'vue';
import type { AutoSaveMode } from '../types';

export interface AutoSaveSources {
  mode: () => AutoSaveMode;
  delay: () => number;
  environmentId: () => string | null;
  hasModifiedFile: () => boolean;
  saveAll: (environmentId: string) => Promise<void>;
}

export function createAutoSave(sources: AutoSaveSources) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running = false;
  let again = false;

  async function run(): Promise<void> {
    if (running) {
      again = true;
      return;
    }
    running = true;
    try {
      for (
        let environmentId = sources.environmentId();
        environmentId && sources.hasModifiedFile();
        environmentId = sources.environmentId()
      ) {
        again = false;
        await sources.saveAll(environmentId);
        if (!again) break;
      }
    } catch (error) {
      console.error('[CodeMain] Auto-save error:', error);
    } finally {
      running = false;
      again = false;
    }
  }

  function cancel(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  }

  /** Each change of the text restarts the delay in the "afterDelay" mode. */
  function contentChanged(): void {
    if (sources.mode() !== 'afterDelay') return;
    cancel();
    timer = setTimeout(() => {
      timer = null;
      void run();
    }, sources.delay());
  }

  function focusLost(): void {
    if (sources.mode() === 'onFocusChange') void run();
  }

  function visibilityChanged(): void {
    if (document.visibilityState === 'hidden') focusLost();
  }

  // Started and not awaited: the page is going away.
  function pageUnloading(): void {
    if (sources.mode() === 'onWindowChange' && sources.hasModifiedFile()) void run();
  }

  return { run, cancel, contentChanged, focusLost, visibilityChanged, pageUnloading };
}

export type AutoSave = ReturnType<typeof createAutoSave>;

/** Auto-save bound to the page's visibility, focus and unload while the calling component is mounted. */
export function useAutoSave(sources: AutoSaveSources): AutoSave {
  const autoSave = createAutoSave(sources);
  onMounted(() => {
    document.addEventListener('visibilitychange', autoSave.visibilityChanged);
    window.addEventListener('blur', autoSave.focusLost);
    window.addEventListener('beforeunload', autoSave.pageUnloading);
  });
  onBeforeUnmount(() => {
    autoSave.cancel();
    document.removeEventListener('visibilitychange', autoSave.visibilityChanged);
    window.removeEventListener('blur', autoSave.focusLost);
    window.removeEventListener('beforeunload', autoSave.pageUnloading);
  });
  return autoSave;
}
