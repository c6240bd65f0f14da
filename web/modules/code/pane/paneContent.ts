// What the editing pane shows for the selected tab: the first rule that applies wins, and a viewer
// that needs an environment is passed over without one.
import type { TerminalSession } from '../../terminal/terminalStore';
import { extensionOf } from '../language';
import type { DiffTab, OpenFile, TerminalTab } from '../types';

export type FileViewKind = 'image' | 'json' | 'sqlite' | 'markdown' | 'code';

export type PaneContent =
  | { kind: 'terminal'; session: TerminalSession; tab: TerminalTab }
  | { kind: 'diff'; tab: DiffTab }
  | { kind: FileViewKind; file: OpenFile }
  | { kind: 'empty' };

const FILE_RULES: ReadonlyArray<{ kind: FileViewKind; extensions: readonly string[]; needsEnvironment: boolean }> = [
  { kind: 'image', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'ico', 'bmp'], needsEnvironment: true },
  { kind: 'json', extensions: ['json'], needsEnvironment: true },
  { kind: 'sqlite', extensions: ['sqlite', 'db', 'sqlite3'], needsEnvironment: true },
  { kind: 'markdown', extensions: ['md', 'mdx', 'markdown'], needsEnvironment: false },
];

/** The view for a file, by the lower-cased text after the last "." of its name. */
export function fileViewKind(name: string, hasEnvironment: boolean): FileViewKind {
  const extension = name.includes('.') ? extensionOf(name) : '';
  const rule = FILE_RULES.find((r) => r.extensions.includes(extension) && (hasEnvironment || !r.needsEnvironment));
  return rule?.kind ?? 'code';
}

export interface PaneSelection {
  terminalTab: TerminalTab | null;
  sessions: readonly TerminalSession[];
  diffTab: DiffTab | null;
  file: OpenFile | null;
  environmentId: string | null;
}

export function paneContent({ terminalTab, sessions, diffTab, file, environmentId }: PaneSelection): PaneContent {
  const session = terminalTab && sessions.find((s) => s.id === terminalTab.sessionId);
  if (session) return { kind: 'terminal', session, tab: terminalTab };
  if (diffTab) return { kind: 'diff', tab: diffTab };
  if (file) return { kind: fileViewKind(file.name, environmentId !== null), file };
  return { kind: 'empty' };
}
