// Statements of the plugins table.
import { dbExecute, dbQuery } from '../database';
import { PLUGIN_COLUMNS, pluginFromRow, pluginToParams, type PluginRecord } from '../records';
import { insertSql } from '../rowMapping';

export type NewPluginRecord = Omit<PluginRecord, 'installedAt' | 'updatedAt'> & { installedAt?: Date; updatedAt?: Date };

// Rows of per-plugin user settings are kept in the same table under ids of this pattern.
export async function listPluginRecords(): Promise<PluginRecord[]> {
  // The settings rows begin with "_user_settings_"; the underscores are escaped, so that a plugin whose
  // id merely has that shape (auser-settings-x) is still listed.
  return (await dbQuery("SELECT * FROM plugins WHERE id NOT LIKE '\\_user\\_settings\\_%' ESCAPE '\\'")).map(pluginFromRow);
}

export async function listLocalPluginRecords(): Promise<PluginRecord[]> {
  return (await dbQuery('SELECT * FROM plugins WHERE source = ?', ['local'])).map(pluginFromRow);
}

export async function savePluginRecord(record: NewPluginRecord): Promise<string> {
  const updatedAt = new Date();
  const full: PluginRecord = { ...record, updatedAt, installedAt: record.installedAt ?? updatedAt };
  await dbExecute(insertSql('plugins', PLUGIN_COLUMNS, true), pluginToParams(full));
  return full.id;
}

export async function deletePluginRecord(id: string): Promise<void> {
  await dbExecute('DELETE FROM plugins WHERE id = ?', [id]);
}
