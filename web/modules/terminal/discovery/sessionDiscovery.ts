// Session discovery: runs of the reconciliation, one at a time, and the reference-counted
// polling that repeats them while a terminal view needs it.
import type { TmuxSessionInfo } from '../terminalTypes';
import { fetchTmuxSessionList } from '../protocol/terminalApi';
import { isNativeMode } from '../terminalMode';
import { reconcileSessions, type DiscoveryTarget } from './reconcileSessions';

export const DISCOVERY_INTERVAL_MS = 5000;

export interface DiscoveryDeps {
  isNativeMode(): boolean;
  fetchList(): Promise<TmuxSessionInfo[] | null>;
}

const defaultDeps: DiscoveryDeps = { isNativeMode, fetchList: fetchTmuxSessionList };

export function createSessionDiscovery(target: DiscoveryTarget, deps: DiscoveryDeps = defaultDeps) {
  let inFlight = false;
  let timer: ReturnType<typeof setInterval> | null = null;
  let references = 0;

  // A run while another is under way returns at once; runs are never queued.
  async function discoverTmuxSessions(): Promise<void> {
    if (!deps.isNativeMode() || inFlight) return;
    inFlight = true;
    try {
      const requestedAt = Date.now();
      const list = await deps.fetchList();
      // A listing that failed says nothing about the sessions: this run changes none of them.
      if (list !== null) reconcileSessions(target, list, requestedAt);
    } catch (error) {
      console.error('[Terminal] Failed to discover tmux sessions:', error);
    } finally {
      inFlight = false;
    }
  }

  function startDiscoveryPolling(intervalMs = DISCOVERY_INTERVAL_MS): void {
    references += 1;
    if (timer === null) {
      void discoverTmuxSessions();
      timer = setInterval(() => void discoverTmuxSessions(), intervalMs);
    }
    console.log('[Terminal] Started session discovery polling (refs:', references, ')');
  }

  function stopDiscoveryPolling(): void {
    references = Math.max(0, references - 1);
    if (references === 0 && timer !== null) {
      clearInterval(timer);
      timer = null;
      console.log('[Terminal] Stopped session discovery polling');
    }
  }

  return {
    discoverTmuxSessions,
    startDiscoveryPolling,
    stopDiscoveryPolling,
    pollingReferences: () => references,
  };
}
