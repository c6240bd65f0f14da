// What the two terminal connections share: the callback slots, the one current socket, the
// reconnect schedule and the normal close.
import { useTerminalStore } from '../terminalStore';
import type { TerminalSessionState } from '../terminalTypes';

export const NORMAL_CLOSE = 1000;
export const USER_DISCONNECT_REASON = 'User disconnected';
const SOCKET_OPEN = 1;

export interface ConnectSize {
  cols?: number;
  rows?: number;
}

export abstract class BaseTerminalConnection {
  tmuxSessionId: string | undefined;
  reconnectAttempts = 0;
  abstract maxReconnectAttempts: number;
  reconnectDelay = 1000;
  cols = 80;
  rows = 24;

  onData: ((data: string) => void) | null = null;
  onConnect: (() => void) | null = null;
  onDisconnect: (() => void) | null = null;
  onError: ((error: string) => void) | null = null;
  onClientCountChange: ((count: number) => void) | null = null;

  protected socket: WebSocket | null = null;
  // The newest socket made; events of any older one are ignored. Unlike `socket` it survives
  // `disconnect`, so that the close event of a socket closed on purpose still counts.
  private latestSocket: WebSocket | null = null;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  // Counts connects and disconnects, so that a connect still waiting for its token gives up
  // once it has been overtaken.
  private generation = 0;
  // A connect has begun and has not made its socket yet.
  private awaitingSocket = false;
  // `disconnect` closed the socket. A socket closed while still connecting reports code 1006, not
  // the 1000 it was closed with, and must not be reconnected either.
  private closedOnPurpose = false;

  protected constructor(
    readonly sessionId: string,
    tmuxSessionId?: string | null,
  ) {
    this.tmuxSessionId = tmuxSessionId ?? undefined;
  }

  getTmuxSessionId(): string | undefined {
    return this.tmuxSessionId;
  }

  setTmuxSessionId(id: string | undefined): void {
    this.tmuxSessionId = id;
  }

  abstract isConnected(): boolean;

  protected isOpen(): boolean {
    return this.socket !== null && this.socket.readyState === SOCKET_OPEN;
  }

  /**
   * Whether this connection still speaks for its session. A connection closed by its last view
   * reports its close later; by then a new view may have made the session a new connection, whose
   * state that report must not overwrite. The registry answers this.
   */
  servesSession: () => boolean = () => true;

  protected setState(state: TerminalSessionState, error?: string): void {
    if (!this.servesSession()) return;
    useTerminalStore().updateSessionState(this.sessionId, state, error);
  }

  protected takeSize(size?: ConnectSize): void {
    if (size?.cols) this.cols = size.cols;
    if (size?.rows) this.rows = size.rows;
  }

  /** Starts a connect: cancels a pending reconnect and gives the connect its generation. */
  protected beginConnect(size?: ConnectSize): number {
    this.cancelReconnect();
    this.takeSize(size);
    this.setState('connecting');
    this.awaitingSocket = true;
    this.closedOnPurpose = false;
    return ++this.generation;
  }

  protected isCurrentConnect(generation: number): boolean {
    return generation === this.generation;
  }

  /**
   * Replaces the socket: the previous one is detached (its events no longer reach anyone) and
   * closed, so that output is never delivered twice and its close never marks the new one.
   */
  protected openSocket(url: string, protocols?: string | string[]): WebSocket {
    const previous = this.socket;
    this.socket = null;
    if (previous) {
      detach(previous);
      previous.close(NORMAL_CLOSE, USER_DISCONNECT_REASON);
    }
    this.awaitingSocket = false;
    const ws = protocols === undefined ? new WebSocket(url) : new WebSocket(url, protocols);
    ws.binaryType = 'arraybuffer';
    this.socket = ws;
    this.latestSocket = ws;
    return ws;
  }

  /** Wraps a socket handler so that it runs only for the newest socket. */
  protected current<E>(ws: WebSocket, handler: (event: E) => void): (event: E) => void {
    return (event) => {
      if (ws === this.latestSocket) handler(event);
    };
  }

  /** `refusal`: the service's reason for refusing this socket's terminal, which the session keeps. */
  protected handleClose(event: CloseEvent, refusal?: string): void {
    if (refusal) this.setState('error', refusal);
    else this.setState('disconnected');
    this.onDisconnect?.();
    const lost = event.code !== NORMAL_CLOSE && !this.closedOnPurpose;
    if (lost && this.reconnectAttempts < this.maxReconnectAttempts) this.scheduleReconnect();
  }

  protected failConnect(error: unknown, fallback: string): never {
    this.awaitingSocket = false;
    const text = error instanceof Error && error.message ? error.message : fallback;
    console.error('[Terminal] Failed to connect:', text);
    this.setState('error', text);
    this.onError?.(text);
    throw error instanceof Error ? error : new Error(text);
  }

  abstract connect(size?: ConnectSize): Promise<void>;

  private scheduleReconnect(): void {
    this.reconnectAttempts += 1;
    const delay = this.reconnectDelay * 2 ** (this.reconnectAttempts - 1);
    console.log(`[Terminal] Scheduling reconnect attempt ${this.reconnectAttempts} in ${delay}ms`);
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      if (this.isConnected()) return;
      this.connect({ cols: this.cols, rows: this.rows }).catch((error: unknown) => {
        console.error('[Terminal] Reconnect failed:', error);
      });
    }, delay);
  }

  private cancelReconnect(): void {
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  /**
   * Closes the socket with the normal code. Its close event still arrives (the session turns
   * "disconnected", and nothing reconnects after code 1000). A pending reconnect is cancelled,
   * and a connect still waiting for its token gives up.
   */
  disconnect(): void {
    this.cancelReconnect();
    this.generation += 1;
    this.closedOnPurpose = true;
    const ws = this.socket;
    this.socket = null;
    if (ws) return ws.close(NORMAL_CLOSE, USER_DISCONNECT_REASON);
    // No socket to report the close: a connect that was still getting ready ends here.
    if (this.awaitingSocket) {
      this.awaitingSocket = false;
      this.setState('disconnected');
      this.onDisconnect?.();
    }
  }
}

function detach(ws: WebSocket): void {
  ws.onopen = null;
  ws.onmessage = null;
  ws.onclose = null;
  ws.onerror = null;
}
