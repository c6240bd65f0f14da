// What the pop-out terminal page reads from its address, which command it may type, and what it hands
// back to the main window.
import type { TerminalSession } from '../terminalTypes';

export interface PopupQuery {
  environmentId?: string;
  name?: string;
  tmuxSessionId?: string;
  sessionId?: string;
  command?: string;
}

export interface PopBackPayload {
  tmuxSessionId?: string;
  environmentId?: string;
  name: string;
}

type QueryValue = string | null | undefined | ReadonlyArray<string | null>;

// A router query value as one non-empty text: the first of a repeated key.
function text(value: QueryValue): string | undefined {
  const first = Array.isArray(value) ? value[0] : value;
  return typeof first === 'string' && first !== '' ? first : undefined;
}

export function readPopupQuery(query: Readonly<Record<string, QueryValue>>): PopupQuery {
  return {
    environmentId: text(query.environmentId),
    name: text(query.name),
    tmuxSessionId: text(query.tmuxSessionId),
    sessionId: text(query.sessionId),
    command: text(query.command),
  };
}

// True when one of the app's own windows opened this one: its opener can be read and has this page's
// origin. A page of another origin that opens this address throws on the read.
export function openedByOurWindow(opener: Window | null, origin: string): boolean {
  if (!opener) return false;
  try {
    return opener.location.origin === origin;
  } catch {
    return false;
  }
}

/** The command the page may type: only one that a window of the app's own asked for. */
export function trustedCommand(query: PopupQuery, opener: Window | null, origin: string): string | undefined {
  return query.command && openedByOurWindow(opener, origin) ? query.command : undefined;
}

/** The address without its command, so that a reload or a copied address types nothing. */
export function addressWithoutCommand(href: string): string | null {
  const url = new URL(href);
  if (!url.searchParams.has('command')) return null;
  url.searchParams.delete('command');
  return url.pathname + url.search + url.hash;
}

export function popBackPayload(query: PopupQuery, session: TerminalSession | undefined): PopBackPayload {
  return {
    tmuxSessionId: query.tmuxSessionId ?? session?.tmuxSessionId,
    environmentId: query.environmentId,
    name: query.name ?? session?.name ?? 'Terminal',
  };
}

/** The record of a tmux session that lives on elsewhere, which the page shows by attaching to it. */
export function reattachedSession(
  id: string,
  query: PopupQuery & { environmentId: string; tmuxSessionId: string },
  now: number,
): TerminalSession {
  return {
    id,
    name: query.name ?? 'Terminal',
    type: 'container',
    environmentId: query.environmentId,
    state: 'disconnected',
    createdAt: now,
    lastUsed: now,
    tmuxSessionId: query.tmuxSessionId,
  };
}
