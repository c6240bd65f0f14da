// Statements of the local_repositories table (imported folders).
import { dbExecute, dbQuery } from '../database';
import {
  LOCAL_REPOSITORY_COLUMNS,
  localRepositoryFromRow,
  localRepositoryToParams,
  type LocalRepositoryRecord,
} from '../records';
import { insertSql } from '../rowMapping';

export type NewLocalRepository = Pick<LocalRepositoryRecord, 'name' | 'path' | 'isGitRepo'> &
  Partial<Pick<LocalRepositoryRecord, 'defaultBranch' | 'remoteUrl' | 'containerId'>>;

export async function listLocalRepositoryRecords(): Promise<LocalRepositoryRecord[]> {
  const rows = await dbQuery('SELECT * FROM local_repositories ORDER BY last_accessed_at DESC');
  return rows.map(localRepositoryFromRow);
}

// The id is the container id when there is one.
export async function insertLocalRepositoryRecord(fields: NewLocalRepository): Promise<string> {
  const now = new Date();
  const id = fields.containerId || crypto.randomUUID();
  const record: LocalRepositoryRecord = { ...fields, id, addedAt: now, lastAccessedAt: now };
  await dbExecute(insertSql('local_repositories', LOCAL_REPOSITORY_COLUMNS, false), localRepositoryToParams(record));
  return id;
}

export async function touchLocalRepositoryRecord(id: string): Promise<number> {
  const answer = await dbExecute('UPDATE local_repositories SET last_accessed_at = ? WHERE id = ?', [
    new Date().toISOString(),
    id,
  ]);
  return answer.changes;
}

export async function deleteLocalRepositoryRecord(id: string): Promise<void> {
  await dbExecute('DELETE FROM local_repositories WHERE id = ?', [id]);
}
