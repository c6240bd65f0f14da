// The git mark of a file row, and the badge of a submodule folder.
import type { SubmoduleInfo } from '../types';

export interface GitMark {
  mark: string;
  /** The row's class: its name is coloured (and struck through when deleted); none colours the mark only. */
  rowClass?: 'modified' | 'added' | 'deleted';
  colour: string;
}

const GIT_MARKS: Readonly<Record<string, GitMark>> = {
  M: { mark: 'M', rowClass: 'modified', colour: '#e2c08d' },
  A: { mark: 'A', rowClass: 'added', colour: '#89d185' },
  '?': { mark: 'U', rowClass: 'added', colour: '#89d185' },
  D: { mark: 'D', rowClass: 'deleted', colour: '#f48771' },
  R: { mark: 'R', colour: '#73c991' },
};

export function gitMark(status: string | undefined): GitMark | undefined {
  return status === undefined ? undefined : GIT_MARKS[status];
}

const SUBMODULE_BADGES: Readonly<Record<string, { icon: string; colour: string }>> = {
  clean: { icon: 'check', colour: 'green' },
  dirty: { icon: 'edit', colour: 'orange' },
  ahead: { icon: 'arrow_upward', colour: 'blue' },
  behind: { icon: 'arrow_downward', colour: 'purple' },
  diverged: { icon: 'sync_problem', colour: 'red' },
  uninitialized: { icon: 'hourglass_empty', colour: 'grey' },
};

export function submoduleBadge(status: string): { icon: string; colour: string } {
  return SUBMODULE_BADGES[status] ?? { icon: 'account_tree', colour: 'grey' };
}

export function submoduleTooltip(info: SubmoduleInfo): string[] {
  const lines = [`Subrepo: ${info.name}`];
  if (info.branch) lines.push(`Branch: ${info.branch}`);
  lines.push(`Status: ${info.status}`);
  if (info.ahead > 0) lines.push(`${info.ahead} commit(s) ahead`);
  if (info.behind > 0) lines.push(`${info.behind} commit(s) behind`);
  return lines;
}
