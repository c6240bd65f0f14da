// The plugin rows, asked for as soon as the root layout is asked for (app/router/routes.ts), long before
// the plugins store exists: its first load takes up this answer rather than asking again, so that the
// enabled plugins' files can be read while the layout is still on its way. Nothing is set or logged here.
import type { Row } from '../../services/rowMapping';
import { queryPluginRows } from '../../services/statements/plugins';

let asked: Promise<Row[]> | null = null;

/** Asks for the plugin rows, once per page. */
export function askForPluginRowsAhead(): void {
  if (asked) return;
  asked = queryPluginRows();
  asked.catch(() => {}); // met by the store's load
}

/** The answer asked for ahead, handed out once; null when none was asked for or it was taken. */
export function takePluginRowsAhead(): Promise<Row[]> | null {
  const answer = asked;
  asked = null;
  return answer;
}
