import { describe, expect, it } from 'vitest';
import type { TerminalSession } from '../../terminal/terminalStore';
import type { FileTreeNode, SubmoduleInfo, TerminalTab, TerminalTabFields } from '../types';
import {
  editorEntry,
  folderTerminalEntry,
  openTerminalEntry,
  submoduleTerminalEntry,
  type EntrySessionOptions,
  type TerminalEntry,
} from './terminalEntries';

// A terminal store that records the sessions asked for, and a code store that records the tabs.
function fakeStores() {
  const sessions: EntrySessionOptions[] = [];
  const tabs: TerminalTabFields[] = [];
  return {
    sessions,
    tabs,
    stores: {
      terminal: {
        createSession(options: EntrySessionOptions): TerminalSession {
          sessions.push(options);
          const n = sessions.length;
          return {
            id: `term-${n}`,
            tmuxSessionId: `sess-${n}`,
            name: options.name ?? '',
            type: 'container',
            state: 'disconnected',
            createdAt: 0,
            lastUsed: 0,
          };
        },
      },
      code: {
        openTerminalTab(fields: TerminalTabFields): TerminalTab {
          tabs.push(fields);
          return { ...fields, id: fields.sessionId, type: 'terminal' };
        },
      },
    },
  };
}

const file = (path: string): FileTreeNode => ({ name: path.split('/').pop()!, path, type: 'file' });
const folder = (path: string): FileTreeNode => ({ name: path.split('/').pop()!, path, type: 'directory', children: [] });
const submodule: SubmoduleInfo = {
  name: 'vendor-lib',
  path: './vendor/lib',
  url: '',
  branch: 'main',
  status: 'clean',
  ahead: 0,
  behind: 0,
};

describe('terminal entries of the explorer', () => {
  it.each<{
    title: string;
    entry: TerminalEntry;
    session: EntrySessionOptions;
    tab: Omit<TerminalTabFields, 'sessionId' | 'tmuxSessionId'>;
  }>([
    {
      title: "Open in Vim runs in the file's folder",
      entry: editorEntry('vim', file("./src/it's here.ts")),
      session: { environmentId: 'env-1', name: "vim: it's here.ts", cwd: '/home/developer/project/src' },
      tab: { name: "vim: it's here.ts", filePath: "./src/it's here.ts", command: "cd 'src' && vim 'it'\\''s here.ts'" },
    },
    {
      title: 'Open in Vim on names that read as options, in a folder that does too',
      entry: editorEntry('vim', file('./-d/sub/+x.md')),
      session: { environmentId: 'env-1', name: 'vim: +x.md', cwd: '/home/developer/project/-d/sub' },
      tab: { name: 'vim: +x.md', filePath: './-d/sub/+x.md', command: "cd './-d/sub' && vim './+x.md'" },
    },
    {
      title: 'Open in Nano on a name that reads as an option',
      entry: editorEntry('nano', file('./+!touch pwned')),
      session: { environmentId: 'env-1', name: 'nano: +!touch pwned', cwd: '/home/developer/project' },
      tab: { name: 'nano: +!touch pwned', filePath: './+!touch pwned', command: "nano './+!touch pwned'" },
    },
    {
      title: 'Open Terminal Here on a folder',
      entry: folderTerminalEntry(folder('./-rf dir')),
      session: { environmentId: 'env-1', name: 'Terminal: -rf dir', cwd: '/home/developer/project/-rf dir' },
      tab: { name: 'Terminal: -rf dir', filePath: undefined, command: "cd './-rf dir'" },
    },
    {
      title: 'Open Terminal Here on a submodule',
      entry: submoduleTerminalEntry(submodule),
      session: { environmentId: 'env-1', name: 'Terminal: vendor-lib', cwd: '/home/developer/project/vendor/lib' },
      tab: { name: 'Terminal: vendor-lib', filePath: undefined, command: "cd 'vendor/lib'" },
    },
  ])('$title starts a session of the environment and shows it as a tab', ({ entry, session, tab }) => {
    const fake = fakeStores();
    const shown = openTerminalEntry(entry, 'env-1', fake.stores);
    expect(fake.sessions).toEqual([session]);
    expect(fake.tabs).toEqual([{ sessionId: 'term-1', tmuxSessionId: 'sess-1', ...tab }]);
    expect(shown!.id).toBe('term-1');
  });

  // Ctrl-U would wipe the typed "vim '" and the carriage return run what follows.
  it.each([
    ['a file named with Ctrl-U and a carriage return', () => editorEntry('vim', file('./notes\x15touch PWNED\r.md'))],
    ['a file in a folder named with ESC', () => editorEntry('nano', file('./a\x1b[201~/b.md'))],
    ['a folder named with a line feed', () => folderTerminalEntry(folder('./x\ntouch PWNED'))],
    ['a folder named with a C1 control', () => folderTerminalEntry(folder('./x\u009b2J'))],
  ])('%s opens no session and no tab', (_title, entry) => {
    const fake = fakeStores();
    expect(openTerminalEntry(entry(), 'env-1', fake.stores)).toBeNull();
    expect([fake.sessions, fake.tabs]).toEqual([[], []]);
  });
});
