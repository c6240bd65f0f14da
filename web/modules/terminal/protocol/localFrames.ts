// The local workspace service's /ws/terminal messages: JSON control messages, raw text otherwise.

export interface StartMessage {
  type: 'start';
  projectId: string;
  repoName: string;
  tmuxSessionId: string | null;
  cols: number;
  rows: number;
  /** The name the service keeps a session it makes under, so that a later page finds it again. */
  name?: string;
}

export type LocalControlMessage =
  | { type: 'started'; sessionId: string; tmuxSessionId?: string; persistent?: boolean }
  | { type: 'exit'; code: number; sessionPreserved: boolean }
  | { type: 'clientCount'; count: number }
  | { type: 'pong' }
  | { type: 'error'; message: string };

export type LocalServerFrame = { kind: 'control'; message: LocalControlMessage } | { kind: 'output'; text: string };

const CONTROL_TYPES = new Set(['started', 'exit', 'clientCount', 'pong', 'error']);
const decoder = new TextDecoder();

export function startMessage(parts: Omit<StartMessage, 'type'>): string {
  const message: StartMessage = {
    type: 'start',
    projectId: parts.projectId,
    repoName: parts.repoName,
    tmuxSessionId: parts.tmuxSessionId,
    cols: parts.cols,
    rows: parts.rows,
  };
  if (parts.name) message.name = parts.name;
  return JSON.stringify(message);
}

export function resizeMessage(cols: number, rows: number): string {
  return JSON.stringify({ type: 'resize', cols, rows });
}

function textOf(data: unknown): string {
  if (typeof data === 'string') return data;
  if (data instanceof ArrayBuffer) return decoder.decode(data);
  if (ArrayBuffer.isView(data)) return decoder.decode(data);
  return String(data);
}

export function classifyLocalFrame(data: unknown): LocalServerFrame {
  const text = textOf(data);
  if (typeof data === 'string' && text.startsWith('{')) {
    try {
      const value: unknown = JSON.parse(text);
      if (value !== null && typeof value === 'object' && CONTROL_TYPES.has((value as { type?: unknown }).type as string)) {
        return { kind: 'control', message: value as LocalControlMessage };
      }
    } catch {
      // not JSON: output
    }
  }
  return { kind: 'output', text };
}
