// What the diff viewer needs from whoever hosts it to show review comments: the host's own diff,
// the comments on its lines and the views of a thread and of the comment box. Provided under
// `diffReviewKey`; without it the viewer shows the plain diff lines of the text it is given.
import type { Component, InjectionKey, Ref } from 'vue';
import type { DiffLine } from './diffParse';

/** The file and commit (null for working changes) of a diff that is not the host's own. */
export interface DiffSubject {
  path: string;
  commit: string | null;
}

/** The comments on a diff's lines and what can be done with them. */
export interface DiffLineComments {
  commentsOf(line: DiffLine): unknown[];
  isBoxOpen(line: DiffLine): boolean;
  toggleBox(line: DiffLine): void;
  closeBox(): void;
  add(line: DiffLine, text: string): Promise<void>;
  reply(line: DiffLine, record: { parentId: string; body: string }): Promise<void>;
  saveEdit(record: { commentId: string; body: string }): Promise<void>;
  remove(commentId: string): void;
  edit(commentId: string | null): void;
  /** The comment being edited, if any. */
  editingId(): string | null;
}

export interface DiffReview {
  /** The host's own diff, shown when the viewer is given no diff text. */
  ownDiff(): { text: string | null | undefined; loading: boolean };
  /** Called in the viewer's setup: what it creates lives as long as the viewer. */
  comments(lines: Ref<DiffLine[]>, subject: () => DiffSubject | undefined): DiffLineComments;
  /** Shows a line's thread: props `comments`, `editingId`, `onReply`, `onSaveEdit`; emits edit, delete, cancel-edit. */
  threadView: Component;
  /** The comment box: props `placeholder`, `onSubmit`; emits cancel. */
  inputView: Component;
}

export const diffReviewKey: InjectionKey<DiffReview> = Symbol('diffReview');
