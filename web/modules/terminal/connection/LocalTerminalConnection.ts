// Native mode: a terminal over the local workspace service's /ws/terminal protocol.
import { localSocketUrl } from '../protocol/addresses';
import { classifyLocalFrame, resizeMessage, startMessage, type LocalControlMessage } from '../protocol/localFrames';
import { useTerminalStore } from '../terminalStore';
import { BaseTerminalConnection, type ConnectSize } from './BaseTerminalConnection';

export class LocalTerminalConnection extends BaseTerminalConnection {
  maxReconnectAttempts = 3;
  readonly repoName: string;
  /** Between the service's "started" and the end of the shell or socket. */
  connected = false;
  persistent = false;
  // The service's reason for refusing the current socket's start, told before it closes the socket.
  private refusal: string | undefined;

  constructor(
    sessionId: string,
    readonly projectId: string,
    repoName?: string | null,
    tmuxSessionId?: string | null,
  ) {
    super(sessionId, tmuxSessionId);
    this.repoName = repoName || projectId;
  }

  isConnected(): boolean {
    return this.connected && this.isOpen();
  }

  async connect(size?: ConnectSize): Promise<void> {
    this.beginConnect(size);
    let ws: WebSocket;
    try {
      const url = localSocketUrl();
      console.log('[Terminal] Connecting to native-backend:', url);
      console.log('[Terminal] Project ID:', this.projectId);
      this.connected = false;
      this.refusal = undefined;
      ws = this.openSocket(url);
    } catch (error) {
      this.failConnect(error, 'Failed to connect');
    }
    ws.onopen = this.current(ws, () => {
      console.log('[Terminal] WebSocket connected, sending start message');
      ws.send(
        startMessage({
          projectId: this.projectId,
          repoName: this.repoName,
          tmuxSessionId: this.tmuxSessionId ?? null,
          cols: this.cols,
          rows: this.rows,
          name: useTerminalStore().sessions.find((s) => s.id === this.sessionId)?.name,
        }),
      );
    });
    ws.onmessage = this.current(ws, (event: MessageEvent) => {
      const frame = classifyLocalFrame(event.data);
      if (frame.kind === 'output') this.onData?.(frame.text);
      else this.handleControl(frame.message);
    });
    ws.onclose = this.current(ws, (event: CloseEvent) => {
      console.log('[Terminal] WebSocket closed:', event.code, event.reason);
      this.connected = false;
      this.handleClose(event, this.refusal);
    });
    ws.onerror = this.current(ws, (event: Event) => {
      console.error('[Terminal] WebSocket error:', event);
      this.setState('error', 'Connection failed');
      this.onError?.('Connection to native-backend failed');
    });
  }

  private handleControl(message: LocalControlMessage): void {
    switch (message.type) {
      case 'started':
        if (typeof message.tmuxSessionId === 'string' && message.tmuxSessionId) this.tmuxSessionId = message.tmuxSessionId;
        this.persistent = message.persistent === true;
        this.connected = true;
        this.reconnectAttempts = 0;
        this.setState('connected');
        this.onConnect?.();
        break;
      case 'exit':
        console.log('[Terminal] Shell exited with code:', message.code);
        console.log('[Terminal] Session preserved:', message.sessionPreserved);
        this.connected = false;
        this.setState('disconnected');
        this.onDisconnect?.();
        break;
      case 'clientCount':
        if (typeof message.count === 'number') this.onClientCountChange?.(message.count);
        break;
      case 'pong':
        break;
      case 'error': {
        const text = typeof message.message === 'string' && message.message ? message.message : 'Server error';
        console.error('[Terminal] Server error:', text);
        // Before "started" an error is the service refusing the start: the session shows why.
        if (!this.connected) {
          this.refusal = text;
          this.setState('error', text);
        }
        this.onError?.(text);
        break;
      }
    }
  }

  send(text: string): void {
    if (this.isConnected()) this.socket!.send(text);
  }

  resize(cols: number, rows: number): void {
    this.cols = cols;
    this.rows = rows;
    if (this.isConnected()) this.socket!.send(resizeMessage(cols, rows));
  }

  override disconnect(): void {
    this.connected = false;
    super.disconnect();
  }
}
