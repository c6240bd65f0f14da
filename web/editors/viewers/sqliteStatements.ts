// The statements the SQLite viewer sends to save and delete rows; every value is bound.
import type { SqliteColumn } from '../../services/clients/fileViewers';
import { toStatementValue } from './sqliteValues';

export interface Statement {
  sql: string;
  params: unknown[];
}

export type SqliteRow = Record<string, unknown>;
export type FormValues = Record<string, string>;

export function quoteIdentifier(name: string): string {
  return `"${name.replace(/"/g, '""')}"`;
}

// A row is found by its key columns, or by every column in a table without a key. `IS`
// matches NULL too, where `=` would match nothing.
function rowCondition(schema: readonly SqliteColumn[], row: SqliteRow): { where: string; params: unknown[] } {
  knownColumns(schema);
  const keys = schema.filter((c) => c.pk);
  const columns = keys.length ? keys : schema;
  return {
    where: columns.map((c) => `${quoteIdentifier(c.name)} IS ?`).join(' AND '),
    params: columns.map((c) => row[c.name] ?? null),
  };
}

// Without the table's columns (its schema failed to load) no row can be told apart.
function knownColumns(schema: readonly SqliteColumn[]): void {
  if (!schema.length) throw new Error('The columns of this table are not known');
}

function hasKey(schema: readonly SqliteColumn[]): boolean {
  return schema.some((c) => c.pk);
}

// An update of the columns whose form text differs from the text the form started with;
// key columns are never assigned. Nothing changed gives no statement.
export function updateRowStatement(
  table: string,
  schema: readonly SqliteColumn[],
  row: SqliteRow,
  startTexts: FormValues,
  values: FormValues,
): Statement | undefined {
  const changed = schema.filter((c) => !c.pk && values[c.name] !== startTexts[c.name]);
  if (!changed.length) return undefined;
  const condition = rowCondition(schema, row);
  const limit = hasKey(schema) ? '' : ' LIMIT 1';
  return {
    sql:
      `UPDATE ${quoteIdentifier(table)} SET ${changed.map((c) => `${quoteIdentifier(c.name)} = ?`).join(', ')}` +
      ` WHERE ${condition.where}${limit}`,
    params: [...changed.map((c) => toStatementValue(values[c.name] ?? '')), ...condition.params],
  };
}

// An insert naming every column with a text and every non-key column even when empty, so
// that a key left empty is the database's to fill in.
export function insertRowStatement(table: string, schema: readonly SqliteColumn[], values: FormValues): Statement {
  knownColumns(schema);
  const named = schema.filter((c) => !c.pk || (values[c.name] ?? '') !== '');
  if (!named.length) return { sql: `INSERT INTO ${quoteIdentifier(table)} DEFAULT VALUES`, params: [] };
  return {
    sql:
      `INSERT INTO ${quoteIdentifier(table)} (${named.map((c) => quoteIdentifier(c.name)).join(', ')})` +
      ` VALUES (${named.map(() => '?').join(', ')})`,
    params: named.map((c) => toStatementValue(values[c.name] ?? '')),
  };
}

export function deleteRowStatement(table: string, schema: readonly SqliteColumn[], row: SqliteRow): Statement {
  const condition = rowCondition(schema, row);
  return { sql: `DELETE FROM ${quoteIdentifier(table)} WHERE ${condition.where} LIMIT 1`, params: condition.params };
}
