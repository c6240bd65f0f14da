// The terminal and diff tabs of the tab strip, the split terminal, the terminal drawer and the drag state.
import { useGlobalStore } from '../../app/stores/global';
import { useTerminalStore } from '../terminal/terminalStore';
import { lastSegment } from './paths';
import { DEFAULT_SPLIT_TERMINAL_NAME, type CodeState } from './state';
import type { DiffTab, DiffTabFields, DragItem, TerminalTab, TerminalTabFields } from './types';

export function diffTabId(path: string, commitHash?: string): string {
  return `diff:${path}:${commitHash || 'working'}`;
}

export function createTabs(state: CodeState) {
  const { terminalTabs, diffTabs, activeFilePath, activeTerminalTabId, activeDiffTabId } = state;

  const firstFilePath = () => state.openFiles.value[0]?.path ?? null;

  function activateTerminalTab(id: string): void {
    activeTerminalTabId.value = id;
    activeFilePath.value = null;
    activeDiffTabId.value = null;
  }

  function activateDiffTab(id: string): void {
    activeDiffTabId.value = id;
    activeFilePath.value = null;
    activeTerminalTabId.value = null;
  }

  function openTerminalTab(fields: TerminalTabFields): TerminalTab {
    let tab = terminalTabs.value.find((t) => t.sessionId === fields.sessionId);
    if (!tab) {
      const { sessionId, tmuxSessionId, name, filePath, command } = fields;
      terminalTabs.value.push({ id: sessionId, sessionId, tmuxSessionId, name, type: 'terminal', filePath, command });
      tab = terminalTabs.value[terminalTabs.value.length - 1]!;
    }
    activateTerminalTab(tab.id);
    return tab;
  }

  /** The tab's command has been typed into its terminal. */
  function clearTerminalTabCommand(id: string): void {
    const tab = terminalTabs.value.find((t) => t.id === id);
    if (tab) tab.command = undefined;
  }

  function closeTerminalTab(id: string): void {
    const at = terminalTabs.value.findIndex((t) => t.id === id);
    if (at < 0) return;
    terminalTabs.value.splice(at, 1);
    if (activeTerminalTabId.value !== id) return;
    const next = terminalTabs.value[Math.min(at, terminalTabs.value.length - 1)];
    if (next) {
      activateTerminalTab(next.id);
    } else {
      activeTerminalTabId.value = null;
      activeFilePath.value = firstFilePath();
    }
  }

  function openDiffTab({ path, diff, commitHash }: DiffTabFields): DiffTab {
    const id = diffTabId(path, commitHash);
    let tab = diffTabs.value.find((t) => t.id === id);
    if (tab) {
      tab.diff = diff;
    } else {
      diffTabs.value.push({ id, path, name: lastSegment(path), type: 'diff', diff, commitHash });
      tab = diffTabs.value[diffTabs.value.length - 1]!;
    }
    activateDiffTab(id);
    return tab;
  }

  function closeDiffTab(id: string): void {
    const at = diffTabs.value.findIndex((t) => t.id === id);
    if (at < 0) return;
    diffTabs.value.splice(at, 1);
    if (activeDiffTabId.value !== id) return;
    const next = diffTabs.value[Math.min(at, diffTabs.value.length - 1)];
    if (next) {
      activateDiffTab(next.id);
      return;
    }
    activeDiffTabId.value = null;
    const terminal = terminalTabs.value[0];
    if (terminal) activeTerminalTabId.value = terminal.id;
    else activeFilePath.value = firstFilePath();
  }

  // The terminal drawer of the context panel.
  function openTerminalInDrawer(sessionId: string): void {
    if (!state.drawerTerminalIds.value.includes(sessionId)) state.drawerTerminalIds.value.push(sessionId);
    state.activeDrawerTerminalId.value = sessionId;
    state.contextTab.value = 'terminals';
  }

  function closeDrawerTerminalTab(sessionId: string): void {
    const ids = state.drawerTerminalIds.value;
    const at = ids.indexOf(sessionId);
    if (at < 0) return;
    ids.splice(at, 1);
    if (state.activeDrawerTerminalId.value === sessionId) {
      state.activeDrawerTerminalId.value = ids[Math.min(at, ids.length - 1)] ?? null;
    }
  }

  function closeDrawerTerminal(): void {
    state.drawerTerminalIds.value = [];
    state.activeDrawerTerminalId.value = null;
  }

  function setActiveDrawerTerminal(sessionId: string): void {
    if (state.drawerTerminalIds.value.includes(sessionId)) state.activeDrawerTerminalId.value = sessionId;
  }

  // The split terminal of the main pane, attached to an existing tmux session. A session the
  // terminal store already holds for it is taken as it is: a second record of one tmux session
  // would be dropped by discovery as a duplicate, and the split would go empty.
  async function attachSplitTerminal(tmuxSessionId: string, environmentId: string, name?: string): Promise<void> {
    const shownName = name || 'Session';
    const terminals = useTerminalStore();
    const session =
      terminals.sessions.find((known) => known.tmuxSessionId === tmuxSessionId && known.environmentId === environmentId) ??
      terminals.createSession({
        environmentId,
        name: shownName,
        repoName: useGlobalStore().currentRepository?.name,
        tmuxSessionId,
      });
    state.splitTerminalSessionId.value = session.id;
    state.splitTerminalTmuxId.value = tmuxSessionId;
    state.splitTerminalName.value = shownName;
    state.splitViewEnabled.value = true;
    console.log('[CodeStore] Attached split terminal to existing session:', tmuxSessionId, shownName);
  }

  // The terminal-store session itself stays.
  function closeSplitTerminal(): void {
    state.splitTerminalSessionId.value = null;
    state.splitTerminalTmuxId.value = null;
    state.splitTerminalName.value = DEFAULT_SPLIT_TERMINAL_NAME;
    state.splitViewEnabled.value = false;
  }

  function startDrag(item: DragItem): void {
    state.draggingItem.value = { ...item };
  }

  function setDropTarget(path: string | null): void {
    state.dropTargetPath.value = path;
  }

  function endDrag(): void {
    state.draggingItem.value = null;
    state.dropTargetPath.value = null;
  }

  return {
    openTerminalTab,
    clearTerminalTabCommand,
    closeTerminalTab,
    openDiffTab,
    closeDiffTab,
    openTerminalInDrawer,
    closeDrawerTerminalTab,
    closeDrawerTerminal,
    setActiveDrawerTerminal,
    attachSplitTerminal,
    closeSplitTerminal,
    startDrag,
    setDropTarget,
    endDrag,
  };
}
