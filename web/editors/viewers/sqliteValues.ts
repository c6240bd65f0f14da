// Values of an SQLite table as the viewer shows them, and form texts as statement values.

// Blobs arrive as objects ({type: "Buffer", data: [...]}); they are shown, never edited.
export function isStructuredValue(value: unknown): value is object {
  return typeof value === 'object' && value !== null;
}

// The text of a value in the row form: null and missing as nothing, blobs as JSON text.
export function formText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return isStructuredValue(value) ? JSON.stringify(value) : String(value);
}

export function sqliteCellText(value: unknown): string {
  return value === null ? 'NULL' : formText(value);
}

export function sqliteCellTooltip(value: unknown): string {
  return formText(value);
}

// Form text to statement value: "" and "null" in any case give null, "true" 1, "false" 0,
// a finite number that reads back the same gives that number (white space only reads as 0);
// anything else stays text. An integer beyond a double's exact range stays text, so that
// the column's own type decides what is stored instead of a rounded number.
export function toStatementValue(text: string): string | number | null {
  if (text === '' || text.toLowerCase() === 'null') return null;
  if (text === 'true') return 1;
  if (text === 'false') return 0;
  const n = Number(text);
  if (!Number.isFinite(n) || (Number.isInteger(n) && !Number.isSafeInteger(n))) return text;
  return n;
}
