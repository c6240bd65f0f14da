// The terminal proxy's frames: binary frames whose first byte tells their kind, and text
// frames that start with a kind character.

export type ProxyServerFrame =
  | { kind: 'output'; text: string }
  | { kind: 'error'; message: string }
  | { kind: 'clientCount'; count: number }
  | { kind: 'ignored' };

const INPUT = 0x30; // "0"
const RESIZE = 0x31; // "1"
const BINARY_OUTPUT = [0x00, 0x30];
const BINARY_CLIENT_COUNT = 0x63; // "c"

const encoder = new TextEncoder();
// Not streaming: each frame is decoded by itself.
const decoder = new TextDecoder();
const IGNORED: ProxyServerFrame = { kind: 'ignored' };

export function sizeMessage(cols: number, rows: number): string {
  return JSON.stringify({ columns: cols, rows });
}

function prefixed(type: number, text: string): Uint8Array {
  const body = encoder.encode(text);
  const frame = new Uint8Array(body.length + 1);
  frame[0] = type;
  frame.set(body, 1);
  return frame;
}

export function handshakeFrame(cols: number, rows: number): Uint8Array {
  return encoder.encode(sizeMessage(cols, rows));
}

export function inputFrame(text: string): Uint8Array {
  return prefixed(INPUT, text);
}

export function resizeFrame(cols: number, rows: number): Uint8Array {
  return prefixed(RESIZE, sizeMessage(cols, rows));
}

function parseObject(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

const numberOr = (value: unknown, fallback: number): number => (typeof value === 'number' ? value : fallback);

function clientCount(json: string, readsWsClientCount: boolean, warning: string): ProxyServerFrame {
  const msg = parseObject(json);
  if (!msg) {
    console.warn(warning);
    return IGNORED;
  }
  const count = numberOr(msg.count, readsWsClientCount ? numberOr(msg.wsClientCount, 0) : 0);
  return { kind: 'clientCount', count };
}

export function classifyProxyText(text: string): ProxyServerFrame {
  if (text === '') return IGNORED;
  if (text.startsWith('{')) {
    const msg = parseObject(text);
    if (msg && msg.type === 'error') {
      return { kind: 'error', message: typeof msg.message === 'string' ? msg.message : 'Server error' };
    }
  }
  const rest = text.slice(1);
  switch (text[0]) {
    case '0':
      return { kind: 'output', text: rest };
    case '1':
      console.log('[Terminal] Window title:', rest);
      return IGNORED;
    case '2':
      console.log('[Terminal] Preferences:', rest);
      return IGNORED;
    case 'c':
      return clientCount(rest, true, '[Terminal] Invalid client count message');
    default:
      return { kind: 'output', text };
  }
}

export function classifyProxyBinary(bytes: Uint8Array): ProxyServerFrame {
  if (bytes.length === 0) return IGNORED;
  const rest = bytes.subarray(1);
  if (BINARY_OUTPUT.includes(bytes[0]!)) return { kind: 'output', text: decoder.decode(rest) };
  if (bytes[0] === BINARY_CLIENT_COUNT) {
    return clientCount(decoder.decode(rest), false, '[Terminal] Invalid binary client count message');
  }
  return IGNORED;
}

export function classifyProxyFrame(data: unknown): ProxyServerFrame {
  if (typeof data === 'string') return classifyProxyText(data);
  if (data instanceof ArrayBuffer) return classifyProxyBinary(new Uint8Array(data));
  if (ArrayBuffer.isView(data)) return classifyProxyBinary(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
  return IGNORED;
}
