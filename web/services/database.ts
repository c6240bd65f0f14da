// SQL over HTTP to the workspace service's database.
import { getContainerManagerUrl } from './config';
import { strictErrorTextOf } from './errors';
import type { Row } from './rowMapping';

export interface Statement {
  sql: string;
  params: unknown[];
}

export interface ExecuteResult {
  changes: number;
  [field: string]: unknown;
}

async function post(path: string, body: unknown, fallback: string): Promise<unknown> {
  const response = await fetch(getContainerManagerUrl() + path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-User-Id': 'default' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(await strictErrorTextOf(response, fallback));
  return response.json();
}

export async function dbQuery<T extends Row = Row>(sql: string, params: unknown[] = []): Promise<T[]> {
  const answer = (await post('/db/query', { sql, params }, 'Query failed')) as { rows: T[] };
  return answer.rows;
}

export async function dbQueryOne<T extends Row = Row>(sql: string, params: unknown[] = []): Promise<T | undefined> {
  const rows = await dbQuery<T>(sql, params);
  return rows[0];
}

export async function dbExecute(sql: string, params: unknown[] = []): Promise<ExecuteResult> {
  return (await post('/db/execute', { sql, params }, 'Execute failed')) as ExecuteResult;
}

// The service applies the whole list as one transaction.
export async function dbTransaction(statements: Statement[]): Promise<void> {
  await post('/db/transaction', { statements }, 'Transaction failed');
}
