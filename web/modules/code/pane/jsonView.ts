// Which view a JSON file opens in: the table for an array of a size the table can hold, the code
// editor for anything else (an object such as package.json, a file that does not parse, a large file).

/** Above this size a JSON file opens as text: the table of it would keep the window from answering. */
export const JSON_TABLE_MAX_BYTES = 2 * 1024 * 1024;

export const TOO_LARGE_FOR_TABLE =
  'This file is larger than 2 MB, so it opens as text: as a table it would keep the window from answering.';
export const NOT_AN_ARRAY = 'Only a JSON array can be shown as a table.';

export type JsonView = { view: 'table' } | { view: 'text'; notice?: string };

const LOOKS_LIKE_ARRAY = /^\uFEFF?\s*\[/;

function tooLarge(text: string): boolean {
  // A character takes one to three bytes; only a text near the limit needs counting.
  if (text.length > JSON_TABLE_MAX_BYTES) return true;
  return text.length * 3 > JSON_TABLE_MAX_BYTES && new TextEncoder().encode(text).length > JSON_TABLE_MAX_BYTES;
}

/** Why a text cannot be shown as a table; nothing when it can. */
export function tableRefusal(text: string): string | undefined {
  if (tooLarge(text)) return TOO_LARGE_FOR_TABLE;
  if (!LOOKS_LIKE_ARRAY.test(text)) return NOT_AN_ARRAY;
  let value: unknown;
  try {
    value = JSON.parse(text.replace(/^\uFEFF/, ''));
  } catch (error) {
    return `The text is not valid JSON: ${error instanceof Error ? error.message : String(error)}`;
  }
  return Array.isArray(value) ? undefined : NOT_AN_ARRAY;
}

/** The view a JSON file opens in; a large array says why it is not a table. */
export function openingView(text: string): JsonView {
  const refusal = tableRefusal(text);
  if (refusal === undefined) return { view: 'table' };
  return refusal === TOO_LARGE_FOR_TABLE ? { view: 'text', notice: refusal } : { view: 'text' };
}

/** True for a text that may be shown as a table; `tableRefusal` tells for sure. */
export function mayShowAsTable(text: string): boolean {
  return LOOKS_LIKE_ARRAY.test(text) && !tooLarge(text);
}
