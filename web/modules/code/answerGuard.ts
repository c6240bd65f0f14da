// Answers that arrive late: an answer counts only when no later request of its kind was sent and the
// store still shows the project it was asked for.
import type { Ref } from 'vue';

export interface RequestTurn {
  /** No later request of this kind was sent. */
  latest(): boolean;
  /** The latest, and the project has not changed since the request was sent. */
  current(): boolean;
}

export function createAnswerGuard(currentProjectId: Ref<string | null>) {
  const turns = new Map<string, number>();
  return function begin(kind: string): RequestTurn {
    const project = currentProjectId.value;
    const turn = (turns.get(kind) ?? 0) + 1;
    turns.set(kind, turn);
    const latest = () => turns.get(kind) === turn;
    return { latest, current: () => latest() && currentProjectId.value === project };
  };
}

export type AnswerGuard = ReturnType<typeof createAnswerGuard>;
