// A fetch stand-in that records every request and answers from a handler.
import { vi } from 'vitest';

export interface RecordedRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
  init: RequestInit;
}

export type Reply = { status?: number; body?: unknown; text?: string; statusText?: string };
export type Handler = (req: RecordedRequest) => Reply | Promise<Reply>;

export interface RecordingFetch {
  requests: RecordedRequest[];
  last(): RecordedRequest;
  reply(handler: Handler): void;
}

function headersOf(init: RequestInit): Record<string, string> {
  const out: Record<string, string> = {};
  new Headers(init.headers).forEach((value, name) => (out[name.toLowerCase()] = value));
  return out;
}

export function installRecordingFetch(handler: Handler = () => ({ body: {} })): RecordingFetch {
  const requests: RecordedRequest[] = [];
  let current = handler;
  const fake = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    // A JSON body comes as text or as a Blob of text.
    const raw = init.body instanceof Blob ? await init.body.text() : init.body;
    const req: RecordedRequest = {
      url: String(input),
      method: init.method ?? 'GET',
      headers: headersOf(init),
      body: typeof raw === 'string' ? JSON.parse(raw) : raw,
      init,
    };
    requests.push(req);
    const reply = await current(req);
    const text = reply.text ?? (reply.body === undefined ? '' : JSON.stringify(reply.body));
    return new Response(text, { status: reply.status ?? 200, statusText: reply.statusText });
  });
  vi.stubGlobal('fetch', fake);
  return {
    requests,
    last: () => requests[requests.length - 1]!,
    reply: (next) => {
      current = next;
    },
  };
}

// Answers database requests from a small table of SQL texts.
export function dbReplies(answers: Record<string, unknown[]>): Handler {
  return (req) => {
    if (req.url.endsWith('/db/query')) {
      const { sql } = req.body as { sql: string };
      return { body: { rows: answers[sql] ?? [] } };
    }
    if (req.url.endsWith('/db/execute')) return { body: { changes: 1 } };
    return { body: {} };
  };
}
