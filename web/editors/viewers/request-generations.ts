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
