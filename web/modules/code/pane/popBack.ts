// Terminals handed back by their pop-out windows: inside the shell, the event "terminal-pop-back"
// attaches the tmux session as the split terminal.
import { onBeforeUnmount, onMounted } from 'vue';
import { isZelvo } from '../../../app/platform';

export interface PopBackPayload {
  tmuxSessionId?: string;
  environmentId?: string;
  name?: string;
}

export type AttachSplit = (tmuxSessionId: string, environmentId: string, name?: string) => Promise<void>;

export function handlePopBack(payload: PopBackPayload | null | undefined, attach: AttachSplit): void {
  console.log('[CodeMain] Received terminal-pop-back event:', payload);
  const { tmuxSessionId, environmentId, name } = payload ?? {};
  if (!tmuxSessionId || !environmentId) return;
  attach(tmuxSessionId, environmentId, name).catch((error: unknown) =>
    console.error('[CodeMain] Failed to attach the popped-back terminal:', error),
  );
}

/** Listens while the calling component is mounted; a listener that arrives after unmounting is removed at once. */
export function usePopBack(attach: AttachSplit): void {
  let unlisten: (() => void) | null = null;
  let mounted = false;

  onMounted(async () => {
    mounted = true;
    if (!isZelvo()) return;
    try {
      const { listen } = await import('@zelvo/api/event');
      const stop = await listen<PopBackPayload>('terminal-pop-back', (event) => handlePopBack(event.payload, attach));
      if (mounted) unlisten = stop;
      else stop();
    } catch (error) {
      console.error('[CodeMain] Failed to setup pop-back listener:', error);
    }
  });

  onBeforeUnmount(() => {
    mounted = false;
    unlisten?.();
    unlisten = null;
  });
}
