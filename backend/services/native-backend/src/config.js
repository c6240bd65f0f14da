// Runtime settings of the service, read once from the environment.
import os from 'node:os';
import path from 'node:path';

export function parsePort(text, fallback) {
  if (text === undefined || text === '') return fallback;
  const m = /^\+?(\d+)$/.exec(text.trim());
  if (!m) return fallback;
  const n = Number(m[1]);
  return n > 0 && n <= 65535 ? n : fallback;
}

function positiveInt(text, fallback) {
  const n = Number(text);
  return Number.isInteger(n) && n > 0 ? n : fallback;
}

export function loadConfig(env = process.env) {
  const home = env.HOME || os.homedir();
  const dataHome = env.XDG_DATA_HOME || path.join(home, '.local', 'share');
  const dataDir = env.QUORVEL_DATA_DIR || path.join(dataHome, 'quorvel');
  return {
    port: parsePort(env.PORT, 4446),
    home,
    // Every environment, imported folder and plugin folder lives below this root.
    workspaceRoot: path.join(home, 'Quorvel'),
    dataDir,
    dbPath: env.QUORVEL_DB_PATH || '',
    // Extra page origins (development and test servers), comma separated.
    extraOrigins: (env.QUORVEL_ALLOWED_ORIGINS || '')
      .split(',')
      .map((s) => s.trim())
      .filter(Boolean),
    // Offline code host fixture (JSON description); empty means the built-in demo.
    codeHostFixture: env.QUORVEL_CODEHOST_FIXTURE || '',
    githubClientId: env.QUORVEL_GITHUB_CLIENT_ID || '',
    githubApiBase: env.QUORVEL_GITHUB_API_BASE || 'https://api.github.com',
    logRequests: env.QUORVEL_LOG_REQUESTS === '1',
    // Limits of the SQLite viewer's read-only console and of its table pages.
    sqliteSelectTimeoutMs: positiveInt(env.QUORVEL_SQLITE_SELECT_TIMEOUT_MS, 10000),
    sqliteMaxRows: positiveInt(env.QUORVEL_SQLITE_MAX_ROWS, 10000),
    // The assistant's transcripts: <dir>/<environment id>/<conversation id>.jsonl.
    chatHistoryDir: env.QUORVEL_CHAT_HISTORY_DIR || path.join(dataDir, 'chat-history'),
    // The bearer value the page's plugin settings calls send when it holds no real one;
    // it counts as no credential at all.
    pluginSettingsCredential: env.QUORVEL_PLUGIN_SETTINGS_CREDENTIAL || 'default',
  };
}
