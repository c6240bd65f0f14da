// The proxy's framing (subprotocol "tty"): a first frame with the size as JSON, then frames
// whose first byte tells their kind. Output goes as "0" plus whole UTF-8 characters.
import { isTerminalSize } from '../terminals/pty.js';

const INPUT = 0x30; // "0"
const RESIZE = 0x31; // "1"
const OUTPUT = Buffer.from('0');
const CLIENT_COUNT = 'c';

function sizeOf(bytes) {
  try {
    const msg = JSON.parse(bytes.toString('utf8'));
    if (msg && isTerminalSize(msg.columns) && isTerminalSize(msg.rows)) return { cols: msg.columns, rows: msg.rows };
  } catch {
    // not JSON
  }
  return null;
}

// The handshake: {"columns":…,"rows":…}; null when it is not one.
export const parseHandshake = sizeOf;

// {kind: "input", text} | {kind: "resize", cols, rows} | {kind: "ignored"}
export function parseClientFrame(bytes) {
  if (bytes.length === 0) return { kind: 'ignored' };
  if (bytes[0] === INPUT) return { kind: 'input', text: bytes.subarray(1).toString('utf8') };
  if (bytes[0] === RESIZE) {
    const size = sizeOf(bytes.subarray(1));
    if (size) return { kind: 'resize', ...size };
  }
  return { kind: 'ignored' };
}

// The terminal's text arrives decoded, so each chunk holds whole characters.
export function outputFrame(text) {
  return Buffer.concat([OUTPUT, Buffer.from(text, 'utf8')]);
}

export function clientCountFrame(count) {
  return Buffer.from(CLIENT_COUNT + JSON.stringify({ count }), 'utf8');
}
