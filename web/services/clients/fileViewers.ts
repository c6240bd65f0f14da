// Direct calls of the file viewers and Markdown embeds: always the local service, no Authorization.
import { getLocalServiceUrl } from '../config';
import { errorTextOf } from '../errors';

function fileUrl(projectId: string, action: string, params: Record<string, string | number | undefined>): string {
  const q = Object.entries(params)
    .filter(([, v]) => v !== undefined)
    .map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(String(v))}`)
    .join('&');
  return `${getLocalServiceUrl()}/files/${projectId}/${action}?${q}`;
}

async function call<T>(url: string, init: RequestInit, fallback: string): Promise<T> {
  const response = await fetch(url, init);
  if (!response.ok) throw new Error(await errorTextOf(response, fallback));
  return (await response.json()) as T;
}

function postJson(body: unknown, method = 'POST'): RequestInit {
  return { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) };
}

export function readJsonFile(projectId: string, path: string, fallback = 'Failed to load JSON') {
  return call<{ data: unknown }>(fileUrl(projectId, 'json', { path }), {}, fallback).then((a) => a.data);
}

// The JSON table viewer edits a file's text where the user edited it, so it reads and writes the
// text; the service checks both ways that it is JSON.
export function readJsonText(projectId: string, path: string): Promise<string> {
  return call<{ text: string }>(fileUrl(projectId, 'json', { path, format: 'text' }), {}, 'Failed to load JSON').then(
    (a) => a.text,
  );
}

export async function writeJsonText(projectId: string, path: string, text: string): Promise<void> {
  await call(fileUrl(projectId, 'json', { path }), postJson({ text }, 'PUT'), 'Failed to save JSON');
}

// Address of a file's bytes, used as an image source.
export function rawFileUrl(projectId: string, path: string): string {
  return fileUrl(projectId, 'raw', { path });
}

export interface SqliteColumn {
  name: string;
  type: string;
  pk: boolean;
  nullable: boolean;
  defaultValue: unknown;
}

export interface SqliteRows {
  columns: string[];
  rows: Record<string, unknown>[];
}

// The answer of a statement run by /sqlite/execute.
export interface SqliteChanges {
  changes: number;
  lastInsertRowid?: number;
}

export function listSqliteTables(projectId: string, path: string) {
  return call<{ tables: string[] }>(fileUrl(projectId, 'sqlite/tables', { path }), {}, 'Failed to load tables').then(
    (a) => a.tables,
  );
}

export function querySqliteTable(
  projectId: string,
  path: string,
  options: { table: string; limit?: number; offset?: number; search?: string },
) {
  const { table, limit = 100, offset = 0, search } = options;
  const url = fileUrl(projectId, 'sqlite/query', { path, table, limit, offset, search: search || undefined });
  return call<SqliteRows & { total: number }>(url, {}, 'Failed to load data');
}

export function getSqliteSchema(projectId: string, path: string, table: string) {
  const url = fileUrl(projectId, 'sqlite/schema', { path, table });
  return call<{ columns: SqliteColumn[] }>(url, {}, 'Failed to load schema').then((a) => a.columns);
}

// Row save ("Failed to save") and delete ("Failed to delete") of the SQLite viewer.
export function executeSqlite(
  projectId: string,
  path: string,
  sql: string,
  params: unknown[],
  fallback: string,
): Promise<SqliteChanges> {
  return call<SqliteChanges>(fileUrl(projectId, 'sqlite/execute', { path }), postJson({ sql, params }), fallback);
}

// SQL embed ("Failed to execute query") and the SQLite viewer's console ("Query failed").
// `truncated`: the service stopped at its row cap.
export function selectSqlite(projectId: string, path: string, sql: string, fallback: string) {
  return call<SqliteRows & { truncated?: boolean }>(fileUrl(projectId, 'sqlite/select', { path }), postJson({ sql }), fallback);
}
