// POST /log: page console lines, printed one per line on standard output.
const LEVELS = new Set(['log', 'warn', 'error', 'info', 'debug']);

export function formatLogLine(level, message) {
  const lvl = LEVELS.has(level) ? level : 'log';
  const text = typeof message === 'string' ? message : JSON.stringify(message);
  // One entry is one line: embedded line breaks are escaped so lines cannot be forged, whether a
  // reader splits on LF, CR or both.
  const escaped = String(text)
    .replace(/\r?\n/g, '\\n')
    .replace(/\r/g, '\\r');
  return `[page:${lvl}] ${escaped}`;
}

export function register(app) {
  app.post('/log', async (req) => {
    const body = req.body || {};
    process.stdout.write(formatLogLine(body.level, body.message ?? '') + '\n');
    return { success: true };
  });
}
