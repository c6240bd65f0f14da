// A JSON array as a table: columns, cell texts, edits, sorting and the search filter. Numbers may be
// held as their source text (json-values), and are shown and compared as the numbers they are.
import { isJsonNumberText, isStructure, jsonText, numberFromText, numericValue, parseJson } from './jsonValues';

export type JsonRow = Record<string, unknown>;
export type SortDirection = 'asc' | 'desc';

// A row and its index in the data, which the "#" column shows whatever the view's order.
export interface IndexedRow {
  row: unknown;
  index: number;
}

export function isObjectRow(value: unknown): value is JsonRow {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// The keys of the object rows, in order of first appearance.
export function columnsOf(rows: readonly unknown[]): string[] {
  const seen = new Set<string>();
  for (const row of rows) if (isObjectRow(row)) for (const key of Object.keys(row)) seen.add(key);
  return [...seen];
}

export function valueAt(row: unknown, column: string): unknown {
  return isObjectRow(row) && Object.hasOwn(row, column) ? row[column] : undefined;
}

function isNone(value: unknown): value is null | undefined {
  return value === null || value === undefined;
}

// Plain text of a value: objects and lists as JSON text, null and missing as nothing.
export function plainText(value: unknown): string {
  if (isNone(value)) return '';
  return isStructure(value) ? jsonText(value) : String(value);
}

export function cellText(value: unknown): string {
  return value === null ? 'null' : plainText(value);
}

export function cellTooltip(value: unknown): string {
  return plainText(value);
}

// The value an edited cell's text stands for. Only a finite number counts as a number, so
// "Infinity" and "1e999" stay text; a text of white space only reads as 0.
export function parseCellText(text: string): unknown {
  if (text === 'true') return true;
  if (text === 'false') return false;
  if (text === 'null') return null;
  if (text !== '') {
    const n = Number(text);
    if (Number.isFinite(n)) return n;
  }
  return text;
}

// The value a committed text stores: a number typed as JSON writes it ("1.10" stays 1.10).
function committedValue(text: string): unknown {
  const value = parseCellText(text);
  return typeof value === 'number' && isJsonNumberText(text) ? numberFromText(text) : value;
}

// Stores an edit in the row and tells whether it stored anything. A text equal to the one the
// edit started from leaves the value as it was ("007" stays text, an object stays an object). A
// cell that held an object or a list takes JSON text of an object or a list as that structure.
export function commitCell(row: unknown, column: string, text: string, startText: string): boolean {
  if (!isObjectRow(row)) throw new Error('Only the cells of object rows can be edited');
  if (text === startText) return false;
  const structure = isStructure(valueAt(row, column)) ? parseStructure(text) : undefined;
  setOwn(row, column, structure ?? committedValue(text));
  return true;
}

// An own property whatever the key is called ("__proto__" included), as JSON.parse makes them.
function setOwn(row: JsonRow, key: string, value: unknown): void {
  Object.defineProperty(row, key, { value, writable: true, enumerable: true, configurable: true });
}

function parseStructure(text: string): object | undefined {
  try {
    const parsed = parseJson(text).value;
    return isStructure(parsed) ? parsed : undefined;
  } catch {
    return undefined;
  }
}

const collator = new Intl.Collator();

// Ascending order of two cells: missing and null first, numbers by value, the rest by their
// lower-cased text in the locale's collation order.
export function compareCells(a: unknown, b: unknown): number {
  if (isNone(a) || isNone(b)) return isNone(a) === isNone(b) ? 0 : isNone(a) ? -1 : 1;
  const [x, y] = [numericValue(a), numericValue(b)];
  if (x !== undefined && y !== undefined) return x === y ? 0 : x < y ? -1 : 1;
  return collator.compare(plainText(a).toLowerCase(), plainText(b).toLowerCase());
}

export function indexRows(rows: readonly unknown[]): IndexedRow[] {
  return rows.map((row, index) => ({ row, index }));
}

// Orders the view only; equal rows keep the data's order in both directions.
export function sortRows(rows: readonly IndexedRow[], column: string | undefined, direction: SortDirection): IndexedRow[] {
  if (column === undefined) return [...rows];
  const sign = direction === 'asc' ? 1 : -1;
  return [...rows].sort((x, y) => sign * compareCells(valueAt(x.row, column), valueAt(y.row, column)));
}

// Object rows any of whose values holds the text, in any letter case.
export function filterRows(rows: readonly IndexedRow[], search: string): IndexedRow[] {
  if (search === '') return [...rows];
  const needle = search.toLowerCase();
  return rows.filter(
    ({ row }) => isObjectRow(row) && Object.values(row).some((v) => plainText(v).toLowerCase().includes(needle)),
  );
}

// The row "Add Row" appends: every current column with the empty text.
export function emptyRow(columns: readonly string[]): JsonRow {
  return Object.fromEntries(columns.map((c) => [c, '']));
}
