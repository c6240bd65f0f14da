// Review comments: the list of the shown diff's file, the list of one commit, and the open comment box.
import type { Ref } from 'vue';
import { commentsApi, type ServiceComment } from '../../services';
import type { AnswerGuard } from './answerGuard';
import type { CodeState } from './state';
import type { CodeComment, CommentLineType, CommentTargetType } from './types';

const asComment = (comment: ServiceComment) => comment as unknown as CodeComment;

/** Runs a request whose failure is logged and passed on to the calling view. */
async function logged<T>(label: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (err) {
    console.error(`[CodeStore] ${label}`, err);
    throw err;
  }
}

/**
 * The diff a line comment is about, when it is not the store's own diff: a diff tab names its commit,
 * or null for working changes.
 */
export interface DiffOfComment {
  commit: string | null;
}

export function createComments(state: CodeState, begin: AnswerGuard) {
  const { fileComments, commitComments, isLoadingComments, currentDiffCommit, activeCommentInput } = state;
  const diffCommit = (diff?: DiffOfComment) => (diff ? diff.commit : currentDiffCommit.value) ?? undefined;
  const listOf = (type: CommentTargetType): Ref<CodeComment[]> => (type === 'commit' ? commitComments : fileComments);

  async function loadList(list: Ref<CodeComment[]>, request: () => Promise<{ comments: ServiceComment[] }>, failure: string) {
    const turn = begin(list === fileComments ? 'file-comments' : 'commit-comments');
    isLoadingComments.value = true;
    try {
      const answer = await request();
      if (turn.accept()) list.value = (answer.comments ?? []).map(asComment);
    } catch (err) {
      console.error(`[CodeStore] ${failure}`, err);
      if (turn.accept()) list.value = [];
    } finally {
      if (turn.latest()) isLoadingComments.value = false;
    }
  }

  const fetchFileComments = (projectId: string, path: string, commit?: string) =>
    loadList(fileComments, () => commentsApi.getFileComments(projectId, path, commit), 'Failed to fetch file comments:');

  const fetchCommitComments = (projectId: string, hash: string) =>
    loadList(commitComments, () => commentsApi.getCommitComments(projectId, hash), 'Failed to fetch commit comments:');

  async function addFileComment(
    projectId: string,
    path: string,
    body: string,
    lineNumber: number,
    lineType: CommentLineType,
    contextLines: string[],
    parentId?: string,
    diff?: DiffOfComment,
  ): Promise<CodeComment> {
    const fields = { path, commit: diffCommit(diff), lineNumber, lineType, contextLines, body, parentId };
    const { comment } = await logged('Failed to add file comment:', () => commentsApi.addFileComment(projectId, fields));
    fileComments.value.push(asComment(comment));
    activeCommentInput.value = null;
    return fileComments.value[fileComments.value.length - 1]!;
  }

  async function addCommitComment(projectId: string, hash: string, body: string, parentId?: string): Promise<CodeComment> {
    const { comment } = await logged('Failed to add commit comment:', () =>
      commentsApi.addCommitComment(projectId, hash, body, parentId),
    );
    commitComments.value.push(asComment(comment));
    return commitComments.value[commitComments.value.length - 1]!;
  }

  async function updateComment(
    projectId: string,
    commentId: string,
    body: string,
    type: CommentTargetType,
    target: string,
    diff?: DiffOfComment,
  ): Promise<CodeComment> {
    const { comment } = await logged('Failed to update comment:', () =>
      commentsApi.updateComment(projectId, commentId, body, type, target, diffCommit(diff)),
    );
    const list = listOf(type);
    const at = list.value.findIndex((c) => c.id === commentId);
    if (at >= 0) list.value.splice(at, 1, asComment(comment));
    state.editingCommentId.value = null;
    return asComment(comment);
  }

  // Deleting a top-level comment drops its replies with it.
  async function deleteComment(
    projectId: string,
    commentId: string,
    type: CommentTargetType,
    target: string,
    diff?: DiffOfComment,
  ): Promise<void> {
    await logged('Failed to delete comment:', () =>
      commentsApi.deleteComment(projectId, commentId, type, target, diffCommit(diff)),
    );
    const list = listOf(type);
    list.value = list.value.filter((c) => c.id !== commentId && c.parentId !== commentId);
  }

  function setActiveCommentInput(lineNumber: number, lineType: CommentLineType): void {
    activeCommentInput.value = { lineNumber, lineType };
  }

  function clearActiveCommentInput(): void {
    activeCommentInput.value = null;
  }

  return {
    fetchFileComments,
    addFileComment,
    fetchCommitComments,
    addCommitComment,
    updateComment,
    deleteComment,
    setActiveCommentInput,
    clearActiveCommentInput,
  };
}
