// The SELECT check, header labels and cell texts of an SQL-table embed.

export const SELECT_ONLY_MESSAGE = 'Only SELECT queries are allowed in embedded SQL tables';

/** The page's own check before anything is sent; the service runs the statement read-only in any case. */
export function isSelectQuery(query: string): boolean {
  return query.trim().toUpperCase().startsWith('SELECT');
}

/** "user_name" is shown as "User Name". */
export function labelText(label: string): string {
  return label.replace(/_/g, ' ').replace(/(^|\s)(\S)/g, (_all, space: string, letter: string) => space + letter.toUpperCase());
}

/** The given labels when they are exactly as many as the result's columns, else the column names; shown as label text. */
export function headerLabels(resultColumns: string[], columns: string | null): string[] {
  const given = columns === null || columns === '' ? [] : columns.split(',').map((part) => part.trim());
  return (given.length === resultColumns.length ? given : resultColumns).map(labelText);
}

/** A cell's text: "NULL" for null, nothing for a missing value, JSON for objects. */
export function sqlCellText(row: Record<string, unknown>, column: string): string {
  if (!Object.hasOwn(row, column)) return '';
  const value = row[column];
  if (value === null) return 'NULL';
  if (value === undefined) return '';
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}
