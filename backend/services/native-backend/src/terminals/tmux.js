// The service's own tmux server (`tmux -L quorvel`): it keeps every terminal's shell alive
// between sockets, page loads and service restarts. tmux is always run from an argument
// vector, with exact targets (`=<id>`), and without the TMUX variables of an enclosing tmux.
import crypto from 'node:crypto';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { run } from '../shared/run.js';
import { terminalEnv, userShell } from './shell.js';
import { decodeSessionName, encodeSessionName } from './session-name.js';

export const TMUX_SOCKET_NAME = 'quorvel';
export const TMUX_SESSION_ID = /^[A-Za-z0-9_-]{1,80}$/;
export const PROJECT_OPTION = '@quorvel-project';
// The session's shown name, encoded (session-name.js).
const NAME_OPTION = '@quorvel-name';
// The shell a session was started with: a foreground command other than it is "running".
const SHELL_OPTION = '@quorvel-shell';
const CONFIG_FILE = path.join(path.dirname(fileURLToPath(import.meta.url)), 'tmux.conf');
const TMUX_TIMEOUT_MS = 10000;

// Field and record separators of the listing: a working directory may hold tabs or newlines.
const FIELD = '\x1f';
const RECORD = '\x1e';
const LIST_FORMAT =
  [
    '#{session_name}',
    `#{${PROJECT_OPTION}}`,
    `#{${SHELL_OPTION}}`,
    '#{pane_current_path}',
    '#{session_created}',
    '#{session_activity}',
    '#{pane_current_command}',
    '#{session_attached}',
    `#{${NAME_OPTION}}`,
  ].join(FIELD) + RECORD;
const LIST_FIELDS = 9;

export class TmuxError extends Error {}

export function isTmuxSessionId(id) {
  return typeof id === 'string' && TMUX_SESSION_ID.test(id);
}

// "sess-<ms>-<random>", as the page makes them.
export function newTmuxSessionId() {
  return `sess-${Date.now()}-${crypto.randomBytes(8).toString('hex').slice(0, 13)}`;
}

// The arguments of every tmux call: UTF-8 forced, our socket name and our configuration.
export function tmuxArgs(...args) {
  return ['-u', '-L', TMUX_SOCKET_NAME, '-f', CONFIG_FILE, ...args];
}

const exact = (id) => `=${id}`;
// Options take a pane target: the session's current pane.
const exactPane = (id) => `=${id}:`;

async function tmux(...args) {
  return run('tmux', tmuxArgs(...args), { env: terminalEnv(), timeoutMs: TMUX_TIMEOUT_MS });
}

function failure(result, what) {
  const text = (result.stderr || '').trim().split('\n')[0] || `exit code ${result.code}`;
  return new TmuxError(`${what}: ${text}`);
}

const noServer = (result) => /no server running|error connecting to/i.test(result.stderr || '');

export async function sessionExists(id) {
  return (await tmux('has-session', '-t', exact(id))).code === 0;
}

// The project a session belongs to: null when there is no such session, "" when it has none.
// With -q, show-options answers a missing target with nothing and success, as it answers a
// session without the option: the session's existence is asked first.
export async function sessionProject(id) {
  if (!(await sessionExists(id))) return null;
  const result = await tmux('show-options', '-qv', '-t', exactPane(id), PROJECT_OPTION);
  if (result.code !== 0) return null;
  return result.stdout.replace(/\n$/, '');
}

const nameOption = (id, name) => ['set-option', '-t', exactPane(id), NAME_OPTION, encodeSessionName(name)];

// Creates the detached session `id` in `cwd`, marked with its project and, when given, its shown
// name. Resolves true when it was created, false when a session of that id already existed.
export async function createSession(id, { projectId, cwd, cols, rows, name }) {
  const shell = userShell();
  const result = await tmux(
    'new-session',
    '-d',
    '-s',
    id,
    '-c',
    cwd,
    '-x',
    String(cols),
    '-y',
    String(rows),
    '--',
    shell,
    '-l',
    ';',
    'set-option',
    '-t',
    exactPane(id),
    PROJECT_OPTION,
    projectId,
    ';',
    'set-option',
    '-t',
    exactPane(id),
    SHELL_OPTION,
    path.basename(shell),
    ...(name === undefined ? [] : [';', ...nameOption(id, name)]),
  );
  if (result.code === 0) return true;
  if (/duplicate session/i.test(result.stderr) && (await sessionExists(id))) return false;
  throw failure(result, 'Failed to create terminal session');
}

// `name` is a checked session name (isSessionName).
export async function setSessionName(id, name) {
  const result = await tmux(...nameOption(id, name));
  if (result.code !== 0) throw failure(result, 'Failed to rename terminal session');
}

export async function killSession(id) {
  const result = await tmux('kill-session', '-t', exact(id));
  if (result.code !== 0) throw failure(result, 'Failed to end terminal session');
}

function secondsToMs(text) {
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? n * 1000 : undefined;
}

function entryOf(fields) {
  const [id, projectId, shellName, cwd, created, activity, command, attached, name] = fields;
  const running = command !== '' && command !== (shellName || path.basename(userShell()));
  const entry = { id, name: decodeSessionName(name) };
  if (projectId) entry.projectId = projectId;
  if (cwd) entry.cwd = cwd;
  entry.clientCount = Number(attached) || 0;
  const createdMs = secondsToMs(created);
  if (createdMs !== undefined) entry.created = createdMs;
  entry.status = {
    isRunning: running,
    processName: running ? command : '',
    lastActivity: secondsToMs(activity) ?? createdMs ?? Date.now(),
  };
  return entry;
}

// Every session of our server that a start message can name; [] when no server runs.
export async function listSessions() {
  const result = await tmux('list-sessions', '-F', LIST_FORMAT);
  if (result.code !== 0) {
    if (noServer(result)) return [];
    throw failure(result, 'Failed to list terminal sessions');
  }
  return result.stdout
    .split(RECORD + '\n')
    .map((record) => record.split(FIELD))
    .filter((fields) => fields.length === LIST_FIELDS && isTmuxSessionId(fields[0]))
    .map(entryOf);
}
