// Statements of the environments table.
import { dbExecute, dbQuery } from '../database';
import {
  ENVIRONMENT_COLUMNS,
  environmentFromRow,
  environmentToParams,
  type EnvironmentOwner,
  type EnvironmentRecord,
} from '../records';
import { insertSql, toColumn, type ColumnKind } from '../rowMapping';

export type NewEnvironmentRecord = Omit<EnvironmentRecord, 'createdAt' | 'updatedAt'> & { createdAt?: Date };

export type EnvironmentChanges = Partial<
  Pick<
    EnvironmentRecord,
    | 'workspaceId'
    | 'name'
    | 'description'
    | 'containerId'
    | 'containerStatus'
    | 'gitUrl'
    | 'gitBranch'
    | 'repoFullName'
    | 'settings'
    | 'error'
    | 'lastAccessedAt'
  >
> & { owner?: EnvironmentOwner | null };

// Updatable fields in the order their columns are set.
const UPDATABLE: readonly [field: keyof EnvironmentChanges, column: string, kind: ColumnKind][] = [
  ['workspaceId', 'workspace_id', 'optText'],
  ['name', 'name', 'value'],
  ['description', 'description', 'optText'],
  ['containerId', 'container_id', 'optText'],
  ['containerStatus', 'container_status', 'value'],
  ['gitUrl', 'git_url', 'optText'],
  ['gitBranch', 'git_branch', 'value'],
  ['repoFullName', 'repo_full_name', 'optText'],
  ['owner', 'owner', 'value'],
  ['settings', 'settings', 'json'],
  ['error', 'error', 'optText'],
  ['lastAccessedAt', 'last_accessed_at', 'optTime'],
];

export async function listEnvironmentRecords(): Promise<EnvironmentRecord[]> {
  return (await dbQuery('SELECT * FROM environments')).map(environmentFromRow);
}

// A plain INSERT: an id that exists already fails.
export async function insertEnvironmentRecord(record: NewEnvironmentRecord): Promise<string> {
  const now = new Date();
  const full: EnvironmentRecord = { ...record, createdAt: record.createdAt ?? now, updatedAt: now };
  await dbExecute(insertSql('environments', ENVIRONMENT_COLUMNS, false), environmentToParams(full));
  return full.id;
}

// Sets updated_at and every field present in `changes`; an explicit null writes NULL.
export async function updateEnvironmentRecord(id: string, changes: EnvironmentChanges): Promise<number> {
  const sets = ['updated_at = ?'];
  const params: unknown[] = [new Date().toISOString()];
  for (const [field, column, kind] of UPDATABLE) {
    if (changes[field] === undefined) continue;
    if (field === 'owner') {
      const owner = changes.owner;
      sets.push('owner_login = ?', 'owner_avatar_url = ?');
      params.push(owner?.login || null, owner?.avatarUrl || null);
      continue;
    }
    sets.push(`${column} = ?`);
    params.push(toColumn(changes[field], kind));
  }
  params.push(id);
  const answer = await dbExecute(`UPDATE environments SET ${sets.join(', ')} WHERE id = ?`, params);
  return answer.changes;
}

// The error text is kept only with the status "error".
export async function setEnvironmentRecordStatus(id: string, status: string, error?: string): Promise<number> {
  const answer = await dbExecute('UPDATE environments SET container_status = ?, error = ?, updated_at = ? WHERE id = ?', [
    status,
    status === 'error' ? (error ?? null) : null,
    new Date().toISOString(),
    id,
  ]);
  return answer.changes;
}

export async function deleteEnvironmentRecord(id: string): Promise<void> {
  await dbExecute('DELETE FROM environments WHERE id = ?', [id]);
}
