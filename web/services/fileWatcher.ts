// File changes of the working copy shown: the shell's recursive watch for a local folder,
// else the workspace service's /ws/files socket, one project at a time.
import { isZelvo } from '../app/platform/shellDetection';
import { CONTAINER_MANAGER_PORT } from './config';
import type { FileChangeCallback, FileChangeEvent } from './fileChange';
import { eventsOf, hasKindAndPaths, watchedFolderOf, type WatchNotification } from './nativeWatch';

const TAG = '[FileWatcher]';
const SOCKET_OPEN = 1;
// Nothing reconnects after a normal close.
const NORMAL_CLOSE = 1000;
const WATCH_DEBOUNCE_MS = 2000;
const CONNECT_POLL_MS = 100;

type Unwatch = () => unknown;

export interface SocketLike {
  readyState: number;
  send(data: string): void;
  onopen: ((ev: Event) => unknown) | null;
  onerror: ((ev: Event) => unknown) | null;
  onclose: ((ev: CloseEvent) => unknown) | null;
  onmessage: ((ev: MessageEvent) => unknown) | null;
}

export interface FileWatcherDeps {
  isZelvo(): boolean;
  homeDir(): Promise<string>;
  watch(
    paths: string | string[],
    callback: (notification: unknown) => void,
    options: { recursive: boolean; delayMs: number },
  ): Promise<Unwatch>;
  createSocket(url: string): SocketLike;
  socketUrl(): string;
}

export interface SubscribeOptions {
  isLocal?: boolean;
  localPath?: string;
}

function defaultSocketUrl(): string {
  const secure = typeof location !== 'undefined' && location.protocol === 'https:';
  return `${secure ? 'wss:' : 'ws:'}//localhost:${CONTAINER_MANAGER_PORT}/ws/files`;
}

const noShellWatch = () => Promise.reject(new Error('The desktop shell is not available'));

// The shell's own watch and home directory are handed in where the page's watcher is made.
const defaultDeps: FileWatcherDeps = {
  isZelvo,
  homeDir: noShellWatch,
  watch: noShellWatch,
  createSocket: (url) => new WebSocket(url),
  socketUrl: defaultSocketUrl,
};

function notificationsOf(payload: unknown): WatchNotification[] {
  const list = Array.isArray(payload) ? payload : [payload];
  return list.filter((n): n is WatchNotification => !!n && typeof n === 'object');
}

export class FileWatcher {
  ws: SocketLike | null = null;
  reconnectAttempts = 0;
  maxReconnectAttempts = 5;
  reconnectDelay = 1000;
  currentProjectId: string | null = null;
  callbacks = new Set<FileChangeCallback>();
  isConnecting = false;
  pendingSubscription: string | null = null;
  zelvoUnwatch: Unwatch | null = null;
  zelvoGitUnwatch: Unwatch | null = null;
  currentWatchPath: string | null = null;
  isLocalWatch = false;

  // Counts subscription changes, so that a native watch set up for an older one is dropped.
  private generation = 0;
  private readonly deps: FileWatcherDeps;

  constructor(deps: Partial<FileWatcherDeps> = {}) {
    this.deps = { ...defaultDeps, ...deps };
  }

  async subscribe(projectId: string, options: SubscribeOptions = {}): Promise<void> {
    this.endCurrentWatch();
    const generation = ++this.generation;
    this.currentProjectId = projectId;
    if (options.isLocal && options.localPath && this.deps.isZelvo()) {
      // A socket that is still opening must not subscribe the project left behind.
      this.pendingSubscription = null;
      this.isLocalWatch = true;
      await this.startNativeWatch(options.localPath, generation);
      return;
    }
    this.isLocalWatch = false;
    if (this.isOpen()) {
      this.send({ type: 'subscribe', projectId });
      return;
    }
    this.pendingSubscription = projectId;
    await this.connect();
  }

  unsubscribe(): void {
    this.endCurrentWatch();
    this.generation++;
    this.currentProjectId = null;
    this.isLocalWatch = false;
    this.pendingSubscription = null;
  }

  onFileChange(callback: FileChangeCallback): () => void {
    this.callbacks.add(callback);
    return () => {
      this.callbacks.delete(callback);
    };
  }

  private endCurrentWatch(): void {
    if (this.isLocalWatch) this.stopNativeWatch();
    else if (this.currentProjectId) this.send({ type: 'unsubscribe', projectId: this.currentProjectId });
  }

  private isOpen(): boolean {
    return this.ws !== null && this.ws.readyState === SOCKET_OPEN;
  }

  // Only an open socket sends; anything else is dropped.
  private send(message: Record<string, unknown>): void {
    if (this.ws && this.isOpen()) this.ws.send(JSON.stringify(message));
  }

  private deliver(batch: FileChangeEvent[]): void {
    for (const callback of this.callbacks) {
      try {
        callback(batch);
      } catch (err) {
        console.error(`${TAG} Callback error:`, err);
      }
    }
  }

  // --- native watch --------------------------------------------------------

  private async startNativeWatch(localPath: string, generation: number): Promise<void> {
    this.stopNativeWatch();
    const options = { recursive: true, delayMs: WATCH_DEBOUNCE_MS };
    let folder: string;
    try {
      folder = watchedFolderOf(await this.deps.homeDir(), localPath);
      if (generation !== this.generation) return;
      this.currentWatchPath = folder;
      console.log(`${TAG} Starting native watch for:`, folder);
      const unwatch = await this.deps.watch(folder, (payload) => this.onNativeChange(folder, payload), options);
      if (!this.keepWatch(unwatch, generation)) return;
      this.zelvoUnwatch = unwatch;
      console.log(`${TAG} Native watch started`);
    } catch (err) {
      console.error(`${TAG} Failed to start native watch:`, err);
      return;
    }
    try {
      const unwatch = await this.deps.watch(`${folder}/.git`, (payload) => this.onGitChange(payload), options);
      if (!this.keepWatch(unwatch, generation)) return;
      this.zelvoGitUnwatch = unwatch;
      console.log(`${TAG} Git directory watch started`);
    } catch (err) {
      console.log(`${TAG} Could not watch .git directory (may not be a git repo):`, err);
    }
  }

  // A watch that arrives after its subscription was replaced is stopped at once.
  private keepWatch(unwatch: Unwatch, generation: number): boolean {
    if (generation === this.generation) return true;
    this.callStop(unwatch, 'Error stopping native watch:');
    return false;
  }

  private onNativeChange(folder: string, payload: unknown): void {
    const now = Date.now();
    const batch = notificationsOf(payload).flatMap((n) => eventsOf(n, folder, now));
    if (batch.length === 0) return;
    console.log(`${TAG} Native file changes:`, batch.length);
    this.deliver(batch);
  }

  private onGitChange(payload: unknown): void {
    const touched = notificationsOf(payload).some((n) => hasKindAndPaths(n) && n.paths.length > 0);
    if (!touched) return;
    console.log(`${TAG} Git directory changed`);
    this.deliver([{ type: 'change', path: '.git', isDirectory: true, timestamp: Date.now() }]);
  }

  private callStop(stop: Unwatch, failureLog: string): void {
    try {
      const result = stop();
      if (result instanceof Promise) result.catch((err) => console.error(`${TAG} ${failureLog}`, err));
    } catch (err) {
      console.error(`${TAG} ${failureLog}`, err);
    }
  }

  private stopNativeWatch(): void {
    if (this.zelvoUnwatch) {
      this.callStop(this.zelvoUnwatch, 'Error stopping native watch:');
      console.log(`${TAG} Native watch stopped`);
    }
    if (this.zelvoGitUnwatch) {
      this.callStop(this.zelvoGitUnwatch, 'Error stopping git watch:');
      console.log(`${TAG} Git directory watch stopped`);
    }
    this.zelvoUnwatch = null;
    this.zelvoGitUnwatch = null;
    this.currentWatchPath = null;
  }

  // --- socket --------------------------------------------------------------

  private connect(): Promise<void> {
    if (this.isOpen()) return Promise.resolve();
    if (this.isConnecting) return this.waitForOpen();
    this.isConnecting = true;
    const url = this.deps.socketUrl();
    console.log(`${TAG} Connecting to:`, url);
    return new Promise<void>((resolve, reject) => {
      let ws: SocketLike;
      try {
        ws = this.deps.createSocket(url);
      } catch (err) {
        this.isConnecting = false;
        reject(err);
        return;
      }
      this.ws = ws;
      ws.onopen = () => {
        console.log(`${TAG} Connected`);
        this.isConnecting = false;
        this.reconnectAttempts = 0;
        if (this.pendingSubscription) {
          this.send({ type: 'subscribe', projectId: this.pendingSubscription });
          this.pendingSubscription = null;
        }
        resolve();
      };
      ws.onerror = (event) => {
        console.error(`${TAG} WebSocket error:`, event);
        this.isConnecting = false;
        reject(new Error('File watcher connection failed'));
      };
      ws.onclose = (event) => {
        console.log(`${TAG} Disconnected:`, event.code, event.reason);
        this.isConnecting = false;
        if (this.ws === ws) this.ws = null;
        reject(new Error('File watcher connection closed'));
        const subscribed = this.currentProjectId !== null && !this.isLocalWatch;
        if (subscribed && event.code !== NORMAL_CLOSE && this.reconnectAttempts < this.maxReconnectAttempts) {
          this.scheduleReconnect();
        }
      };
      ws.onmessage = (event) => this.handleMessage(event.data);
    });
  }

  // Another caller's attempt is under way: check every 100 ms until it opened or gave up.
  private waitForOpen(): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      const check = () => {
        if (this.isOpen()) resolve();
        else if (!this.isConnecting) reject(new Error('File watcher connection failed'));
        else setTimeout(check, CONNECT_POLL_MS);
      };
      setTimeout(check, CONNECT_POLL_MS);
    });
  }

  private scheduleReconnect(): void {
    this.reconnectAttempts++;
    const attempt = this.reconnectAttempts;
    const delay = this.reconnectDelay * 2 ** (attempt - 1);
    console.log(`${TAG} Reconnecting in ${delay}ms (attempt ${attempt}/${this.maxReconnectAttempts})`);
    setTimeout(() => {
      this.connect()
        .then(() => {
          if (this.currentProjectId && !this.isLocalWatch) {
            this.send({ type: 'subscribe', projectId: this.currentProjectId });
          }
        })
        .catch((err) => console.error(`${TAG} Reconnect failed:`, err));
    }, delay);
  }

  private handleMessage(data: unknown): void {
    let message: { type?: unknown; projectId?: unknown; events?: unknown; message?: unknown } | null;
    try {
      message = JSON.parse(String(data));
    } catch (err) {
      console.error(`${TAG} Failed to parse message:`, err);
      return;
    }
    switch (message?.type) {
      case 'subscribed':
        console.log(`${TAG} Subscribed to:`, message.projectId);
        break;
      case 'unsubscribed':
        console.log(`${TAG} Unsubscribed from:`, message.projectId);
        break;
      case 'fileChange': {
        const events = Array.isArray(message.events) ? (message.events as FileChangeEvent[]) : [];
        if (events.length === 0) break;
        console.log(`${TAG} File changes:`, events.length, 'events');
        this.deliver(events);
        break;
      }
      case 'error':
        console.error(`${TAG} Server error:`, message.message);
        break;
      case 'pong':
        break;
      default:
        console.warn(`${TAG} Unknown message type:`, message?.type);
    }
  }
}
