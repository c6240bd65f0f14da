// The review comments of the diff on screen. They belong to the file and commit of that diff: a diff
// tab names its own; the editing pane's changes view is the code store's active file and diff
// commit. They are loaded for those, drawn only while they still match them, and changed only through
// the store's comment operations.
import { computed, watch, type Ref } from 'vue';
import { useGlobalStore } from '../../../app/stores/global';
import { messageOf } from '../../../services';
import { useCodeModuleStore } from '../codeStore';
import type { EditRecord, ReplyRecord } from './CommentThread.vue';
import { notifyFailure } from '../notices';
import { samePath } from '../paths';
import type { CodeComment, CommentLineType } from '../types';
import { commentContext, lineKey, type DiffLine } from '../../../editors/viewers/diffParse';
import type { DiffLineComments, DiffSubject } from '../../../editors/viewers/diffReview';

export type { DiffSubject } from '../../../editors/viewers/diffReview';

interface Target {
  environmentId: string;
  path: string;
  commit: string | null;
}

/** Line key and type: what a comment is stored with. Header and hunk lines have none. */
function lineId(line: DiffLine): { key: number; type: CommentLineType } | undefined {
  const key = lineKey(line);
  return key === undefined || line.type === 'header' || line.type === 'hunk' ? undefined : { key, type: line.type };
}

const slot = (key: number, type: string) => `${type}:${key}`;
const sameCommit = (a: unknown, b: string | null) => String(a ?? '').toLowerCase() === (b ?? '').toLowerCase();

export function useDiffComments(
  lines: Ref<DiffLine[]>,
  subject: () => DiffSubject | undefined,
): DiffLineComments & {
  commentsOf(line: DiffLine): CodeComment[];
} {
  const store = useCodeModuleStore();
  const global = useGlobalStore();
  const environmentId = computed(() => global.currentRepository?.environmentId || null);

  // What the diff on screen is of: the given subject, else the store's active file and diff commit.
  const shown = computed<{ path: string | null; commit: string | null }>(() => {
    const given = subject();
    return given ? { path: given.path, commit: given.commit } : { path: store.activeFilePath, commit: store.currentDiffCommit };
  });
  const diffOf = () => (subject() ? { commit: shown.value.commit } : undefined);

  const target = (): Target | null => {
    const { path, commit } = shown.value;
    return environmentId.value && path !== null ? { environmentId: environmentId.value, path, commit } : null;
  };

  // Asked for whenever another diff, file or commit is shown.
  watch(
    () => [lines.value, shown.value.path, shown.value.commit] as const,
    ([diffLines, path, commit]) => {
      const env = environmentId.value;
      if (env && path !== null && diffLines.length > 0) void store.fetchFileComments(env, path, commit ?? undefined);
    },
    { immediate: true },
  );

  // The store's list may still hold another file's or commit's comments while a new list is on
  // its way: those are never drawn.
  const byLine = computed(() => {
    const map = new Map<string, CodeComment[]>();
    const { path, commit } = shown.value;
    if (path === null) return map;
    for (const c of store.fileComments) {
      if (typeof c.path !== 'string' || !samePath(c.path, path) || !sameCommit(c.commit, commit)) continue;
      if (c.lineNumber === undefined || c.lineType === undefined) continue;
      const at = slot(c.lineNumber, c.lineType);
      map.set(at, [...(map.get(at) ?? []), c]);
    }
    return map;
  });

  function commentsOf(line: DiffLine): CodeComment[] {
    const id = lineId(line);
    return (id && byLine.value.get(slot(id.key, id.type))) || [];
  }

  function isBoxOpen(line: DiffLine): boolean {
    const id = lineId(line);
    const open = store.activeCommentInput;
    return !!id && !!open && open.lineNumber === id.key && open.lineType === id.type;
  }

  function toggleBox(line: DiffLine): void {
    const id = lineId(line);
    if (!id) return;
    if (isBoxOpen(line)) store.clearActiveCommentInput();
    else store.setActiveCommentInput(id.key, id.type);
  }

  /**
   * Runs a change for the diff's file; a failure is shown with its text and passed on, so that the
   * box it came from keeps the text. Without an environment or a file nothing is sent: the notice
   * says so, and the box keeps the text too.
   */
  async function change(failure: string, run: (t: Target) => Promise<unknown>): Promise<void> {
    const t = target();
    if (!t) {
      const reason = environmentId.value ? 'No file to comment on' : 'No repository selected';
      notifyFailure(`${failure}: ${reason}`);
      throw new Error(reason);
    }
    try {
      await run(t);
    } catch (err) {
      notifyFailure(`${failure}: ${messageOf(err, 'Unknown error')}`);
      throw err;
    }
  }

  function add(line: DiffLine, text: string): Promise<void> {
    const id = lineId(line);
    if (!id) return Promise.resolve();
    const context = commentContext(lines.value, id.key, id.type);
    return change('Failed to post comment', (t) =>
      store.addFileComment(t.environmentId, t.path, text, id.key, id.type, context, undefined, diffOf()),
    );
  }

  function reply(line: DiffLine, record: ReplyRecord): Promise<void> {
    const id = lineId(line);
    if (!id) return Promise.resolve();
    return change('Failed to post reply', (t) =>
      store.addFileComment(t.environmentId, t.path, record.body, id.key, id.type, [], record.parentId, diffOf()),
    );
  }

  const saveEdit = (record: EditRecord) =>
    change('Failed to edit comment', (t) =>
      store.updateComment(t.environmentId, record.commentId, record.body, 'file', t.path, diffOf()),
    );

  function remove(commentId: string): void {
    if (!target()) return;
    change('Failed to delete comment', (t) => store.deleteComment(t.environmentId, commentId, 'file', t.path, diffOf())).catch(
      () => undefined,
    );
  }

  function edit(commentId: string | null): void {
    if (target()) store.editingCommentId = commentId;
  }

  const closeBox = () => store.clearActiveCommentInput();
  const editingId = () => store.editingCommentId;

  return { commentsOf, isBoxOpen, toggleBox, closeBox, add, reply, saveEdit, remove, edit, editingId };
}
