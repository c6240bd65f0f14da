// SQL sent over HTTP may read and write rows, but it never reaches files other than its database
// and never changes how the connection works: ATTACH, DETACH, VACUUM INTO and a PRAGMA that sets
// a value are refused. better-sqlite3 offers no authorizer, and some pragmas take effect while the
// statement is prepared, so the statement is judged by its leading words before SQLite sees it.
// The text is read as SQLite's tokenizer reads it: blanks, both kinds of comment, quoted names
// and strings; keywords in any letter case (ASCII only, as SQLite folds them).
import { HttpError } from './paths.js';

// Pragmas that take an argument only to name what they report on.
const REPORTING_PRAGMAS = new Set([
  'table_info',
  'table_xinfo',
  'table_list',
  'index_info',
  'index_xinfo',
  'index_list',
  'foreign_key_list',
  'foreign_key_check',
  'integrity_check',
  'quick_check',
]);

export const OTHER_FILES = 'Statements that attach or write other database files are not allowed';
export const SETTINGS = 'Statements that change database settings (PRAGMA with a value) are not allowed';

const BLANK = /[\t\n\v\f\r ]/;
const WORD = /[A-Za-z0-9_$\u0080-\uffff]/;
const CLOSING = { "'": "'", '"': '"', '`': '`', '[': ']' };

// The tokens of `sql`, lazily: { kind: 'word' | 'quoted' | 'mark', text }.
function* tokens(sql) {
  let i = 0;
  while (i < sql.length) {
    const c = sql[i];
    if (BLANK.test(c)) {
      i += 1;
    } else if (sql.startsWith('--', i)) {
      const end = sql.indexOf('\n', i);
      i = end < 0 ? sql.length : end + 1;
    } else if (sql.startsWith('/*', i)) {
      const end = sql.indexOf('*/', i + 2);
      i = end < 0 ? sql.length : end + 2;
    } else if (CLOSING[c]) {
      // A doubled closing quote stands for itself inside the quotes.
      let j = i + 1;
      let text = '';
      for (;;) {
        const end = sql.indexOf(CLOSING[c], j);
        if (end < 0) return;
        text += sql.slice(j, end);
        if (c !== '[' && sql[end + 1] === CLOSING[c]) {
          text += CLOSING[c];
          j = end + 2;
        } else {
          i = end + 1;
          break;
        }
      }
      yield { kind: 'quoted', text };
    } else if (WORD.test(c)) {
      let j = i + 1;
      while (j < sql.length && WORD.test(sql[j])) j += 1;
      yield { kind: 'word', text: sql.slice(i, j) };
      i = j;
    } else {
      yield { kind: 'mark', text: c };
      i += 1;
    }
  }
}

const isWord = (token, word) => token?.kind === 'word' && token.text.toUpperCase() === word && /^[A-Za-z]+$/.test(token.text);

// The reason `sql` is refused, or null when it may run.
export function refusal(sql) {
  const list = tokens(sql);
  let token = list.next().value;
  while (token?.kind === 'mark' && token.text === ';') token = list.next().value;
  // EXPLAIN prepares the statement it explains, and a pragma acts while it is prepared.
  if (isWord(token, 'EXPLAIN')) {
    token = list.next().value;
    if (isWord(token, 'QUERY')) {
      list.next();
      token = list.next().value;
    }
  }
  if (isWord(token, 'ATTACH') || isWord(token, 'DETACH')) return OTHER_FILES;
  if (isWord(token, 'VACUUM')) {
    for (const rest of list) if (isWord(rest, 'INTO')) return OTHER_FILES;
    return null;
  }
  if (isWord(token, 'PRAGMA')) {
    let name = list.next().value;
    let next = list.next().value;
    if (next?.kind === 'mark' && next.text === '.') {
      name = list.next().value;
      next = list.next().value;
    }
    const givesValue = next?.kind === 'mark' && (next.text === '=' || next.text === '(');
    if (givesValue && !REPORTING_PRAGMAS.has(String(name?.text).toLowerCase())) return SETTINGS;
  }
  return null;
}

export function assertAllowedStatement(sql) {
  const reason = refusal(sql);
  if (reason) throw new HttpError(400, reason);
}
