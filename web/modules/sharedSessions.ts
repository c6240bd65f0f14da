// The code module's side of the terminal sessions the code and terminal modules share: its
// terminal drawer, the file tabs a terminal's file links open in, and the tree entry being dragged
// onto a terminal. The terminal module reaches it only through this contract; the code module
// provides it when registered, the terminal pop-out page (which hosts no code module) for itself.

export interface CodeSessionsSide {
  readonly drawerTerminalIds: readonly string[];
  readonly activeDrawerTerminalId: string | null;
  openTerminalInDrawer(sessionId: string): void;
  closeDrawerTerminalTab(sessionId: string): void;
  setActiveDrawerTerminal(sessionId: string): void;
  closeDrawerTerminal(): void;
  /** Opens a file of the environment in a tab; `activate` false leaves the current tab in front. */
  openFile(environmentId: string, path: string, activate?: boolean): Promise<unknown>;
  /** The entry dragged from the file tree, while a drag runs. */
  readonly draggingItem: { readonly path: string } | null;
  endDrag(): void;
}

let codeSide: (() => CodeSessionsSide) | null = null;

export function provideCodeSessions(source: () => CodeSessionsSide): void {
  codeSide = source;
}

/** The code module's side; read in a component's setup or an action, like a store. */
export function useCodeSessions(): CodeSessionsSide {
  if (!codeSide) throw new Error('The code sessions are not provided');
  return codeSide();
}
