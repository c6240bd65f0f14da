// Answers that arrive after a newer request of the same kind, or after the viewer moved on
// to another file or table, belong to nothing on screen and are dropped.
export interface RequestGenerations {
  // Starts a request; its check holds until a newer request starts or `drop` runs.
  begin(): () => boolean;
  // A check that holds until the next `begin` or `drop`, without starting a request.
  track(): () => boolean;
  drop(): void;
}

export function requestGenerations(): RequestGenerations {
  let current = 0;
  const check = (mine: number) => () => mine === current;
  return {
    begin: () => check(++current),
    track: () => check(current),
    drop() {
      current++;
    },
  };
}

// Runs a request of a kind whose newest request alone counts: its answer or its failure is
// handed on, and `settled` runs after either, only while no newer request has started.
export async function runLatest<T>(
  requests: RequestGenerations,
  call: () => Promise<T>,
  on: { answer: (value: T) => void; failure: (err: unknown) => void; settled?: () => void },
): Promise<void> {
  const current = requests.begin();
  try {
    const value = await call();
    if (current()) on.answer(value);
  } catch (err) {
    if (current()) on.failure(err);
  }
  if (current()) on.settled?.();
}
