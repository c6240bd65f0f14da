// The editor's whole text, kept up to date from each change instead of being read out of the
// document again (which copies every line of a large file on every keystroke).
//
// The text is held as a flat base string with one edited window: base[0, start) + window +
// base[end, …). Typing near the window edits only the window, so a keystroke costs two slices of
// the base and a few small strings. An edit far from the window, or a change of several ranges,
// folds everything into a new base.
import type { ChangeSet } from '@codemirror/state';

// The largest window kept before it is folded into the base.
const WINDOW_LIMIT = 1 << 16;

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

export class DocumentText {
  private base: string;
  // The window replaces base[start, end); null while there is none.
  private start = 0;
  private end = 0;
  private window: string | null = null;
  private current: string;

  constructor(text: string) {
    this.base = text;
    this.current = text;
  }

  get text(): string {
    return this.current;
  }

  apply(changes: ChangeSet): string {
    let edits = 0;
    let from = 0;
    let to = 0;
    let inserted = '';
    changes.iterChanges((fromA, toA, _fromB, _toB, text) => {
      edits++;
      [from, to, inserted] = [fromA, toA, text.toString()];
    });
    if (edits === 1 && this.edit(from, to, inserted)) {
      this.current = this.base.slice(0, this.start) + this.window + this.base.slice(this.end);
    } else {
      this.rebase(applyChanges(this.current, changes));
    }
    return this.current;
  }

  private rebase(text: string): void {
    this.base = text;
    this.current = text;
    this.window = null;
  }

  // Replaces [from, to) of the current text; false when the window would grow past its limit.
  private edit(from: number, to: number, inserted: string): boolean {
    if (this.window === null) {
      this.start = from;
      this.end = to;
      this.window = inserted;
      return inserted.length <= WINDOW_LIMIT;
    }
    // Widen the window over the edit: positions before it are base positions, positions after
    // it are shifted by the window's change of length.
    const windowEnd = this.start + this.window.length;
    const start = Math.min(this.start, from);
    const end = Math.max(this.end, to - windowEnd + this.end);
    if (end - start + this.window.length - (this.end - this.start) + inserted.length > WINDOW_LIMIT) {
      this.rebase(this.current);
      return this.edit(from, to, inserted);
    }
    const window = this.base.slice(start, this.start) + this.window + this.base.slice(this.end, end);
    this.start = start;
    this.end = end;
    this.window = window.slice(0, from - start) + inserted + window.slice(to - start);
    return true;
  }
}
