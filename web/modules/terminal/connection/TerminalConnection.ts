// Cloud mode: a terminal over the terminal proxy's protocol (subprotocol "tty").
import { maskToken, proxySocketUrl } from '../protocol/addresses';
import { classifyProxyFrame, handshakeFrame, inputFrame, resizeFrame, sizeMessage } from '../protocol/proxyFrames';
import { ensureTerminalToken } from './terminalToken';
import { BaseTerminalConnection, type ConnectSize } from './BaseTerminalConnection';

export class TerminalConnection extends BaseTerminalConnection {
  maxReconnectAttempts = 5;

  constructor(
    sessionId: string,
    readonly environmentId: string,
    tmuxSessionId?: string | null,
  ) {
    super(sessionId, tmuxSessionId);
  }

  isConnected(): boolean {
    return this.isOpen();
  }

  async connect(size?: ConnectSize): Promise<void> {
    const generation = this.beginConnect(size);
    let ws: WebSocket;
    try {
      const token = await ensureTerminalToken();
      if (!this.isCurrentConnect(generation)) return;
      const url = proxySocketUrl({
        environmentId: this.environmentId,
        tmuxSessionId: this.tmuxSessionId,
        token,
        cols: this.cols,
        rows: this.rows,
      });
      console.log('[Terminal] Connecting to:', maskToken(url));
      console.log('[Terminal] Mode:', this.tmuxSessionId ? 'persistent (tmux)' : 'legacy (ttyd)');
      ws = this.openSocket(url, 'tty');
    } catch (error) {
      // A connect that has been overtaken leaves the session to the newer one.
      if (!this.isCurrentConnect(generation)) return;
      this.failConnect(error, 'Connection failed');
    }
    ws.onopen = this.current(ws, () => {
      console.log('[Terminal] Connected');
      this.reconnectAttempts = 0;
      this.setState('connected');
      console.log('[Terminal] Sending initial handshake:', sizeMessage(this.cols, this.rows));
      ws.send(handshakeFrame(this.cols, this.rows));
      this.onConnect?.();
    });
    ws.onmessage = this.current(ws, (event: MessageEvent) => {
      const frame = classifyProxyFrame(event.data);
      if (frame.kind === 'output') this.onData?.(frame.text);
      else if (frame.kind === 'clientCount') this.onClientCountChange?.(frame.count);
      else if (frame.kind === 'error') {
        console.error('[Terminal] Server error:', frame.message);
        this.onError?.(frame.message);
      }
    });
    ws.onclose = this.current(ws, (event: CloseEvent) => {
      console.log('[Terminal] Disconnected:', event.code, event.reason);
      this.handleClose(event);
    });
    ws.onerror = this.current(ws, (event: Event) => {
      console.error('[Terminal] WebSocket error:', event);
      this.setState('error', 'Connection failed');
      this.onError?.('Connection failed');
    });
  }

  send(text: string): void {
    if (this.isOpen()) this.socket!.send(inputFrame(text));
  }

  resize(cols: number, rows: number): void {
    this.cols = cols;
    this.rows = rows;
    if (this.isOpen()) this.socket!.send(resizeFrame(cols, rows));
  }
}
