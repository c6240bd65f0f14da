// Statements of the git_credentials table.
import { dbExecute, dbQuery, dbQueryOne } from '../database';
import { credentialFromRow, credentialToParams, GIT_CREDENTIAL_COLUMNS, type GitCredential } from '../records';
import { insertSql } from '../rowMapping';

export type NewGitCredential = Omit<GitCredential, 'createdAt' | 'updatedAt'> & { createdAt?: Date; updatedAt?: Date };

export async function listCredentialRecords(): Promise<GitCredential[]> {
  return (await dbQuery('SELECT * FROM git_credentials')).map(credentialFromRow);
}

export async function findCredentialRecord(provider: string, providerUserId: string): Promise<GitCredential | undefined> {
  const row = await dbQueryOne('SELECT * FROM git_credentials WHERE provider = ? AND provider_user_id = ?', [
    provider,
    providerUserId,
  ]);
  return row ? credentialFromRow(row) : undefined;
}

export async function saveCredentialRecord(record: NewGitCredential): Promise<string> {
  const updatedAt = new Date();
  const full: GitCredential = { ...record, updatedAt, createdAt: record.createdAt ?? updatedAt };
  await dbExecute(insertSql('git_credentials', GIT_CREDENTIAL_COLUMNS, true), credentialToParams(full));
  return full.id;
}

export async function deleteCredentialRecord(id: string): Promise<void> {
  await dbExecute('DELETE FROM git_credentials WHERE id = ?', [id]);
}
