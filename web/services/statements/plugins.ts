// Statements of the plugins table.
import { dbExecute, dbQuery } from '../database';
import { PLUGIN_COLUMNS, pluginFromRow, pluginToParams, type PluginRecord } from '../records';
import { insertSql, type Row } from '../rowMapping';

export type NewPluginRecord = Omit<PluginRecord, 'installedAt' | 'updatedAt'> & { installedAt?: Date; updatedAt?: Date };

// Rows of per-plugin user settings are kept in the same table under ids of this pattern.
// The settings rows begin with "_user_settings_"; the underscores are escaped, so that a plugin whose
// id merely has that shape (auser-settings-x) is still listed.
const PLUGIN_ROWS_SQL = "SELECT * FROM plugins WHERE id NOT LIKE '\\_user\\_settings\\_%' ESCAPE '\\'";

/** The plugin rows as the service answers them, before they are read into records. */
export function queryPluginRows(): Promise<Row[]> {
  return dbQuery(PLUGIN_ROWS_SQL);
}

/** The plugin records; `rows` is an answer of `queryPluginRows` asked for earlier, by default one asked for now. */
export async function listPluginRecords(rows: Promise<Row[]> = queryPluginRows()): Promise<PluginRecord[]> {
  return (await rows).map(pluginFromRow);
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
