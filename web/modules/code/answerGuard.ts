// Answers that arrive late. Requests of one kind may overlap (a save, a file-change batch and a view
// all refresh the status); an answer is shown unless the answer of a later request is already shown,
// or the store has moved on to another project since it was asked.
import type { Ref } from 'vue';

export interface RequestTurn {
  /** No later request of this kind was sent: the one to clear a loading flag. */
  latest(): boolean;
  /** Whether the answer may be shown; when it may, it counts as the one shown. */
  accept(): boolean;
}

export function createAnswerGuard(currentProjectId: Ref<string | null>) {
  const sent = new Map<string, number>();
  const shown = new Map<string, number>();
  return function begin(kind: string): RequestTurn {
    const project = currentProjectId.value;
    const turn = (sent.get(kind) ?? 0) + 1;
    sent.set(kind, turn);
    return {
      latest: () => sent.get(kind) === turn,
      accept() {
        if (currentProjectId.value !== project || (shown.get(kind) ?? 0) > turn) return false;
        shown.set(kind, turn);
        return true;
      },
    };
  };
}

export type AnswerGuard = ReturnType<typeof createAnswerGuard>;
