// Rows of the service's database to records and back: snake_case columns, camelCase fields,
// times as ISO text, booleans as 0/1, lists and objects as JSON text.

export type ColumnKind =
  | 'value' // text or number, written and read as it stands
  | 'optText' // NULL when empty or missing; absent when NULL or empty
  | 'optCount' // NULL when missing; 0 stays 0
  | 'time'
  | 'optTime'
  | 'bool'
  | 'json'
  | 'optJson';

export type ColumnSpec = readonly [column: string, kind: ColumnKind];

export type Row = Record<string, unknown>;

export function fieldName(column: string): string {
  return column.replace(/_([a-z0-9])/g, (_, c: string) => c.toUpperCase());
}

export function isoTime(value: unknown): string {
  return value instanceof Date ? value.toISOString() : new Date(value as string | number).toISOString();
}

function parseJson(text: unknown): unknown {
  if (typeof text !== 'string') return text;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function missing(value: unknown): boolean {
  return value === undefined || value === null;
}

export function toColumn(value: unknown, kind: ColumnKind): unknown {
  switch (kind) {
    case 'value':
      return missing(value) ? null : value;
    case 'optText':
      return missing(value) || value === '' ? null : value;
    case 'optCount':
      return missing(value) ? null : value;
    case 'time':
    case 'optTime':
      return missing(value) ? null : isoTime(value);
    case 'bool':
      return value ? 1 : 0;
    case 'json':
    case 'optJson':
      return missing(value) ? null : JSON.stringify(value);
  }
}

export function fromColumn(value: unknown, kind: ColumnKind): unknown {
  switch (kind) {
    case 'value':
    case 'optCount':
      return missing(value) ? undefined : value;
    case 'optText':
      return missing(value) || value === '' ? undefined : value;
    case 'time':
    case 'optTime':
      return missing(value) || value === '' ? undefined : new Date(value as string);
    case 'bool':
      return value === 1;
    case 'json':
    case 'optJson':
      return missing(value) || value === '' ? undefined : parseJson(value);
  }
}

export function columnList(columns: readonly ColumnSpec[]): string {
  return columns.map(([column]) => column).join(', ');
}

export function placeholders(columns: readonly ColumnSpec[]): string {
  return columns.map(() => '?').join(', ');
}

export function toParams(record: object, columns: readonly ColumnSpec[]): unknown[] {
  const fields = record as Record<string, unknown>;
  return columns.map(([column, kind]) => toColumn(fields[fieldName(column)], kind));
}

export function fromRow(row: Row, columns: readonly ColumnSpec[]): Record<string, unknown> {
  const record: Record<string, unknown> = {};
  for (const [column, kind] of columns) {
    const value = fromColumn(row[column], kind);
    if (value !== undefined) record[fieldName(column)] = value;
  }
  return record;
}

// "INSERT [OR REPLACE] INTO t (a, b) VALUES (?, ?)"
export function insertSql(table: string, columns: readonly ColumnSpec[], replace: boolean): string {
  const verb = replace ? 'INSERT OR REPLACE' : 'INSERT';
  return `${verb} INTO ${table} (${columnList(columns)}) VALUES (${placeholders(columns)})`;
}
