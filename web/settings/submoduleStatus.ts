// How the submodules page shows a submodule's status.
export interface StatusBadge {
  color: string;
  icon: string;
  label: string;
}

const BADGES: Readonly<Record<string, StatusBadge>> = {
  clean: { color: 'green', icon: 'check', label: 'Clean' },
  dirty: { color: 'orange', icon: 'edit', label: 'Modified' },
  ahead: { color: 'blue', icon: 'arrow_upward', label: 'Ahead' },
  behind: { color: 'purple', icon: 'arrow_downward', label: 'Behind' },
  diverged: { color: 'red', icon: 'sync_problem', label: 'Diverged' },
  uninitialized: { color: 'grey', icon: 'hourglass_empty', label: 'Not initialized' },
};

// A status this page does not know is shown as it is.
export function statusBadge(status: string): StatusBadge {
  return Object.hasOwn(BADGES, status) ? BADGES[status]! : { color: 'grey', icon: 'help', label: status };
}
