// The pop-out page's one session: made when the page loads (a record for a tmux session that lives on,
// or a new session), taken out of the store's sessions when the page is left.
import { computed, onBeforeUnmount, onMounted, ref } from 'vue';
import { useTerminalStore } from '../terminalStore';
import { newSessionId } from '../sessionNaming';
import { reattachedSession, type PopupQuery } from './popupQuery';
import { unexpiredToken } from './popupToken';

export const NO_ENVIRONMENT = 'No environment ID provided';

export function usePopupSession(query: PopupQuery) {
  const store = useTerminalStore();
  const sessionId = ref<string | null>(null);
  const error = ref<string | null>(null);
  const session = computed(() => store.sessions.find((s) => s.id === sessionId.value));
  let left = false;

  async function open(): Promise<void> {
    await store.init();
    const stored = unexpiredToken(localStorage);
    if (stored) {
      store.setToken(stored.token, stored.secondsLeft);
      console.log('[TerminalPopup] Restored terminal token from localStorage');
    }
    if (left) return;
    const { environmentId, tmuxSessionId } = query;
    if (!environmentId) {
      error.value = NO_ENVIRONMENT;
      return;
    }
    if (tmuxSessionId) {
      console.log('[TerminalPopup] Reattaching to tmux session:', tmuxSessionId);
      const record = reattachedSession(newSessionId('popup'), { ...query, environmentId, tmuxSessionId }, Date.now());
      store.sessions.push(record);
      sessionId.value = record.id;
    } else {
      sessionId.value = store.createSession({ environmentId, name: query.name || 'Terminal' }).id;
    }
    document.title = `Terminal: ${session.value?.name ?? query.name ?? 'Terminal'}`;
  }

  onMounted(() => {
    open().catch((err: unknown) => {
      console.error('[TerminalPopup] Failed to open the terminal:', err);
      error.value = err instanceof Error ? err.message : String(err);
    });
  });

  onBeforeUnmount(() => {
    left = true;
    const id = sessionId.value;
    if (id) store.sessions = store.sessions.filter((s) => s.id !== id);
    sessionId.value = null;
  });

  return { session, error };
}
