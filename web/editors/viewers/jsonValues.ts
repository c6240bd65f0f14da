// JSON values that keep every number as it was written: a number whose plain JavaScript value would
// print differently (12345678901234567890, 1.10, 1e3, -0) is held as its source text.
import { LosslessNumber, isLosslessNumber, isNumber, parse, stringify } from 'lossless-json';

export { LosslessNumber, isLosslessNumber };

/** True for the text of a JSON number, as a JSON file may hold it. */
export const isJsonNumberText = (text: string): boolean => isNumber(text);

/** The value of a JSON number's text: a plain number when it prints back the same, else the text kept. */
export function numberFromText(text: string): number | LosslessNumber {
  const value = Number(text);
  return String(value) === text ? value : new LosslessNumber(text);
}

/** A number held either way, as a plain number (for ordering). */
export function numericValue(value: unknown): number | undefined {
  if (typeof value === 'number') return value;
  return isLosslessNumber(value) ? Number(value.value) : undefined;
}

/** An array or an object, not a number kept as text. */
export function isStructure(value: unknown): value is object {
  return typeof value === 'object' && value !== null && !isLosslessNumber(value);
}

export interface ParsedJson {
  value: unknown;
  /** A key that one object holds twice with different values; the later value is the one kept. */
  duplicateKey?: string;
}

/** Parses JSON text, numbers kept exact. Fails with a SyntaxError on anything that is not JSON. */
export function parseJson(text: string): ParsedJson {
  let duplicateKey: string | undefined;
  const value = parse(text, null, {
    parseNumber: numberFromText,
    onDuplicateKey: ({ key, newValue }) => {
      duplicateKey ??= key;
      return newValue;
    },
  });
  return { value, duplicateKey };
}

/** JSON text of a value, numbers as they were written; the empty text for nothing. */
export function jsonText(value: unknown, indent?: number | string): string {
  return stringify(value, undefined, indent) ?? '';
}
