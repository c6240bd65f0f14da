// The icon of a changed file by its status letter.

const ICONS: Readonly<Record<string, { icon: string; colour: string }>> = {
  M: { icon: 'edit', colour: 'orange' },
  A: { icon: 'add', colour: 'green' },
  D: { icon: 'remove', colour: 'red' },
  R: { icon: 'drive_file_rename_outline', colour: 'blue' },
};
const OTHER = { icon: 'description', colour: 'grey' };
const UNTRACKED = { icon: 'help_outline', colour: 'grey' };

/** The history shows an untracked mark as any other letter. */
export function statusIcon(status: string, view: 'changes' | 'history' = 'changes'): { icon: string; colour: string } {
  if (status === '?' && view === 'changes') return UNTRACKED;
  return ICONS[status] ?? OTHER;
}
