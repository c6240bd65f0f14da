// Cached GitHub projects and repositories.
import { dbQuery, dbTransaction } from '../database';
import {
  PROJECT_COLUMNS,
  projectFromRow,
  projectToParams,
  REPOSITORY_COLUMNS,
  repositoryFromRow,
  repositoryToParams,
  type CachedProject,
  type CachedRepository,
} from '../records';
import { insertSql, type ColumnSpec } from '../rowMapping';

type Unsynced<T> = Omit<T, 'syncedAt'> & { syncedAt?: Date };

export async function listProjectRecords(orgLogin: string): Promise<CachedProject[]> {
  const rows = await dbQuery('SELECT * FROM gh_projects WHERE state = ? AND org_login = ?', ['OPEN', orgLogin]);
  return rows.map(projectFromRow);
}

// All records get the same sync time and go in one transaction; an empty list sends nothing.
async function saveSynced<T>(
  table: string,
  columns: readonly ColumnSpec[],
  toParams: (record: T) => unknown[],
  records: Unsynced<T>[],
): Promise<void> {
  if (records.length === 0) return;
  const syncedAt = new Date();
  const sql = insertSql(table, columns, true);
  await dbTransaction(records.map((r) => ({ sql, params: toParams({ ...r, syncedAt } as T) })));
}

export function saveProjectRecords(records: Unsynced<CachedProject>[]): Promise<void> {
  return saveSynced('gh_projects', PROJECT_COLUMNS, projectToParams, records);
}

export async function listRepositoryRecords(ownerLogin: string): Promise<CachedRepository[]> {
  const rows = await dbQuery('SELECT * FROM gh_repositories WHERE owner_login = ?', [ownerLogin]);
  return rows.map(repositoryFromRow);
}

export function saveRepositoryRecords(records: Unsynced<CachedRepository>[]): Promise<void> {
  return saveSynced('gh_repositories', REPOSITORY_COLUMNS, repositoryToParams, records);
}
