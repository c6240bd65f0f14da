// The auto-save delay as the settings page takes it: seconds from 0.1 to 10, stored in ms.

export const MIN_DELAY_S = 0.1;
export const MAX_DELAY_S = 10;
const UNSET_DELAY_S = 1;

/** The seconds to keep and their ms; an empty field, 0 or no number counts as 1 s. */
export function clampDelay(input: string | number | null | undefined): { seconds: number; ms: number } {
  const value =
    typeof input === 'number' ? input : input === null || input === undefined || input.trim() === '' ? NaN : Number(input);
  const seconds = !Number.isFinite(value) || value === 0 ? UNSET_DELAY_S : Math.min(MAX_DELAY_S, Math.max(MIN_DELAY_S, value));
  return { seconds, ms: Math.round(seconds * 1000) };
}
