// Rows, columns, filtering and cell texts of a JSON-table embed.

export type JsonRow = unknown;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The keys of every row that is an object, in the order in which they first appear. */
export function allKeys(rows: JsonRow[]): string[] {
  const keys = new Set<string>();
  for (const row of rows) if (isObject(row)) for (const key of Object.keys(row)) keys.add(key);
  return [...keys];
}

/** The names of a comma-separated column list found among the keys, in the list's order; all keys without a list. */
export function shownColumns(keys: string[], columns: string | null): string[] {
  if (columns === null || columns === '') return keys;
  const known = new Set(keys);
  return columns
    .split(',')
    .map((name) => name.trim())
    .filter((name) => name !== '' && known.has(name));
}

// A value's own text: nothing for null and missing values, JSON for objects and arrays.
function valueText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}

function cellValue(row: Record<string, unknown>, column: string): unknown {
  return Object.hasOwn(row, column) ? row[column] : undefined;
}

/** A cell's text: "null" for null, nothing for a missing value, JSON for objects and arrays. */
export function jsonCellText(row: JsonRow, column: string): string {
  if (!isObject(row)) return '';
  const value = cellValue(row, column);
  return value === null ? 'null' : valueText(value);
}

/** The rows whose text in some shown column contains the filter, regardless of case; every row for an empty filter. */
export function filterRows(rows: JsonRow[], columns: string[], filter: string): JsonRow[] {
  if (filter === '') return rows;
  const needle = filter.toLowerCase();
  return rows.filter(
    (row) => isObject(row) && columns.some((column) => valueText(cellValue(row, column)).toLowerCase().includes(needle)),
  );
}
