// Frames of /ws/terminal. The page speaks JSON control messages and raw keystrokes; the
// service answers with control messages and raw output.
import { isTmuxSessionId } from './tmux.js';
import { isTerminalSize } from './pty.js';
import { isSessionName } from './session-name.js';

function parseObject(text) {
  if (!text.startsWith('{')) return null;
  try {
    const value = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

const hasExactly = (obj, keys) => {
  const own = Object.keys(obj);
  return own.length === keys.length && keys.every((k) => own.includes(k));
};

// {start} or {error}: the first frame of a socket must be a well-formed start message. Its
// optional `name` is the name a new session is kept under; a name that cannot be kept is left out
// (the terminal still starts).
export function parseStart(text) {
  const msg = parseObject(text);
  if (!msg || msg.type !== 'start') return { error: 'Expected a start message' };
  if (typeof msg.projectId !== 'string' || msg.projectId === '') return { error: 'Missing "projectId"' };
  if (msg.repoName !== undefined && typeof msg.repoName !== 'string') return { error: 'Invalid "repoName"' };
  const tmuxSessionId = msg.tmuxSessionId ?? null;
  if (tmuxSessionId !== null && !isTmuxSessionId(tmuxSessionId)) return { error: 'Invalid terminal session id' };
  if (!isTerminalSize(msg.cols) || !isTerminalSize(msg.rows)) return { error: 'Invalid terminal size' };
  const name = isSessionName(msg.name) ? msg.name : undefined;
  return { start: { projectId: msg.projectId, tmuxSessionId, cols: msg.cols, rows: msg.rows, name } };
}

// Only an exact resize or ping message is control; everything else is typed into the terminal.
export function classifyInput(text) {
  const msg = parseObject(text);
  if (msg && msg.type === 'ping' && hasExactly(msg, ['type'])) return { kind: 'ping' };
  if (
    msg &&
    msg.type === 'resize' &&
    hasExactly(msg, ['type', 'cols', 'rows']) &&
    isTerminalSize(msg.cols) &&
    isTerminalSize(msg.rows)
  ) {
    return { kind: 'resize', cols: msg.cols, rows: msg.rows };
  }
  return { kind: 'input' };
}

// Output never starts a frame with "{", so the page cannot take it for a control message:
// a chunk's leading braces go as a frame of their own.
export function outputFrames(chunk) {
  if (!chunk.startsWith('{')) return [chunk];
  let end = 0;
  while (chunk[end] === '{') end += 1;
  return end === chunk.length ? [chunk] : [chunk.slice(0, end), chunk.slice(end)];
}
