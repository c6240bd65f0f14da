import { markRaw } from 'vue';
import type { DiffReview } from '../../../editors/viewers/diffReview';
import { useCodeModuleStore } from '../codeStore';
import CommentInput from './CommentInput.vue';
import CommentThread from './CommentThread.vue';
import { useDiffComments } from './diffComments';

/** The review of the diffs the code pane shows; its own diff is the active file's current diff. */
export function codeDiffReview(): DiffReview {
  const store = useCodeModuleStore();
  return {
    ownDiff: () => ({ text: store.currentFileDiff, loading: store.isLoadingDiff }),
    comments: useDiffComments,
    threadView: markRaw(CommentThread),
    inputView: markRaw(CommentInput),
  };
}
