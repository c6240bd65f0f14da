// An in-memory plugins table standing in for the service's database layer in unit tests: rows are
// kept as the service keeps them (snake_case columns, JSON text, 0/1), so the real row mapping runs.
import { PLUGIN_COLUMNS } from '../../services/records';
import type { Row } from '../../services/rowMapping';

export const rows = new Map<string, Row>();
export const failures = { read: false, write: false };
/** Every statement sent, in order. */
export const statements: { sql: string; params: unknown[] }[] = [];

export function resetTable(): void {
  rows.clear();
  statements.length = 0;
  failures.read = false;
  failures.write = false;
}

/** A stored row's settings, parsed. */
export const storedSettings = (id: string): Record<string, unknown> | undefined => {
  const text = rows.get(id)?.settings;
  return typeof text === 'string' ? (JSON.parse(text) as Record<string, unknown>) : undefined;
};

export async function dbQuery(sql: string, params: unknown[] = []): Promise<Row[]> {
  statements.push({ sql, params });
  if (failures.read) throw new Error('read failed');
  const all = [...rows.values()].map((row) => ({ ...row }));
  if (sql.includes("NOT LIKE '\\_user\\_settings\\_%'")) return all.filter((r) => !String(r.id).startsWith('_user_settings_'));
  if (sql.includes('WHERE source = ?')) return all.filter((r) => r.source === params[0]);
  throw new Error(`unexpected SQL: ${sql}`);
}

export async function dbExecute(sql: string, params: unknown[] = []): Promise<{ changes: number }> {
  statements.push({ sql, params });
  if (failures.write) throw new Error('write failed');
  if (sql.startsWith('INSERT OR REPLACE INTO plugins')) {
    rows.set(params[0] as string, Object.fromEntries(PLUGIN_COLUMNS.map(([column], i) => [column, params[i]])));
  } else if (sql === 'DELETE FROM plugins WHERE id = ?') {
    rows.delete(params[0] as string);
  } else {
    throw new Error(`unexpected SQL: ${sql}`);
  }
  return { changes: 1 };
}
