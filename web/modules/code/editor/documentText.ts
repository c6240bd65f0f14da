// The editor's whole text, kept up to date from each change instead of being read out of the
// document again: a keystroke in a large file then costs a few string slices, not a copy of every line.
import type { ChangeSet } from '@codemirror/state';

/** The text after `changes`, given the text of the document they start from. */
export function applyChanges(before: string, changes: ChangeSet): string {
  let after = '';
  let kept = 0;
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    after += before.slice(kept, fromA) + inserted.toString();
    kept = toA;
  });
  return after + before.slice(kept);
}
