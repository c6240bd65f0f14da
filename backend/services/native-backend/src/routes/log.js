// POST /log: page console lines, printed one per line on standard output.
const LEVELS = new Set(['log', 'warn', 'error', 'info', 'debug']);

// Every C0 and C1 control character, DEL and the Unicode line and paragraph separators.
const CONTROL = /\r?\n|[\u0000-\u001f\u007f-\u009f\u2028\u2029]/g;
const NAMED = { '\n': '\\n', '\r\n': '\\n', '\r': '\\r', '\t': '\\t' };

const escapeControl = (ch) => NAMED[ch] ?? `\\u${ch.charCodeAt(0).toString(16).padStart(4, '0')}`;

export function formatLogLine(level, message) {
  const lvl = LEVELS.has(level) ? level : 'log';
  const text = typeof message === 'string' ? message : JSON.stringify(message);
  // One entry is one line of plain text: line breaks of any kind are escaped so that lines cannot
  // be forged, whatever a reader splits on, and so is every other control character, so that no
  // escape sequence reaches the terminal the shell's output is shown in.
  return `[page:${lvl}] ${String(text).replace(CONTROL, escapeControl)}`;
}

export function register(app) {
  app.post('/log', async (req) => {
    const body = req.body || {};
    process.stdout.write(formatLogLine(body.level, body.message ?? '') + '\n');
    return { success: true };
  });
}
