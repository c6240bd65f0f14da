import type { StateCore } from 'markdown-it';

const KEY_LINE = /^([A-Za-z0-9_]+):\s*(.+)/;

/** The key lines of an embed's body; a later line with the same key wins. */
function readKeyLines(body: string): Map<string, string> {
  const keys = new Map<string, string>();
  for (const line of body.split('\n')) {
    const match = KEY_LINE.exec(line);
    if (match) keys.set(match[1], match[2].trim());
  }
  return keys;
}

/**
 * A fence whose info text is exactly "json-table" or "sql-table" (white space around it aside)
 * becomes a table embed; its attributes travel in the token's meta.
 */
export function tableEmbedRule(state: StateCore): void {
  for (const token of state.tokens) {
    if (token.type !== 'fence') continue;
    const kind = token.info.trim();
    if (kind !== 'json-table' && kind !== 'sql-table') continue;
    const keys = readKeyLines(token.content);
    const path = keys.get('path') ?? '';
    const columns = keys.get('columns') || null;
    if (kind === 'json-table') {
      token.type = 'json_table_embed';
      token.meta = { path, columns, search: keys.get('search') === 'true' };
    } else {
      token.type = 'sql_table_embed';
      token.meta = { path, query: keys.get('query') ?? '', columns };
    }
  }
}
