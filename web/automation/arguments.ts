export type CommandArguments = Record<string, unknown>;

function isEmpty(value: unknown): boolean {
  return value === undefined || value === null || value === '';
}

// A required argument that is empty or missing.
export function requireText(args: CommandArguments, key: string): string {
  const value = args[key];
  if (isEmpty(value)) throw new Error(`Missing ${key} argument`);
  return String(value);
}

// `text` and `value` only count as missing when undefined; an empty text is accepted.
export function requirePresent(args: CommandArguments, key: string): string {
  const value = args[key];
  if (value === undefined) throw new Error(`Missing ${key} argument`);
  return value === null ? '' : String(value);
}

export function optionalText(args: CommandArguments, key: string): string | undefined {
  const value = args[key];
  return isEmpty(value) ? undefined : String(value);
}

// Empty, zero or not a number gives the fallback.
export function numberOr(args: CommandArguments, key: string, fallback: number): number {
  const value = Number(args[key]);
  return Number.isFinite(value) && value !== 0 ? value : fallback;
}
