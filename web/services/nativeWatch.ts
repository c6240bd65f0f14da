// Notifications of the shell's file-system watch turned into file-change events.
import type { FileChangeEvent, FileChangeType } from './fileChange';

// A notification as the shell's watch delivers it: a kind (a name such as "create", or an object
// keyed by it) and the absolute paths it concerns.
export interface WatchNotification {
  type?: unknown;
  paths?: unknown;
}

function kindName(kind: unknown): string | undefined {
  if (typeof kind === 'string') return kind;
  if (kind && typeof kind === 'object') return Object.keys(kind)[0];
  return undefined;
}

export function changeTypeOf(kind: unknown): FileChangeType {
  const name = kindName(kind)?.toLowerCase() ?? '';
  if (name.startsWith('create')) return 'add';
  if (name.startsWith('remove')) return 'unlink';
  return 'change';
}

// A notification that has a kind and a list of paths.
export function hasKindAndPaths(n: WatchNotification): n is { type: unknown; paths: string[] } {
  return n.type !== undefined && n.type !== null && Array.isArray(n.paths);
}

// The path relative to the watched folder: its first occurrence removed, then one leading "/".
export function relativeToWatched(absolute: string, watched: string): string {
  return absolute.replace(watched, '').replace(/^\//, '');
}

export function eventsOf(n: WatchNotification, watched: string, now = Date.now()): FileChangeEvent[] {
  if (!hasKindAndPaths(n)) return [];
  const type = changeTypeOf(n.type);
  return n.paths.map((p) => ({ type, path: relativeToWatched(p, watched), isDirectory: false, timestamp: now }));
}

// The folder watched for a local repository path below the user's home.
// An imported folder ("local:container://<id>") lives in $HOME/Quorvel/<id>.
export function watchedFolderOf(home: string, localPath: string): string {
  const root = `${home.replace(/\/+$/, '')}/Quorvel`;
  const imported = /^(?:local:)?container:\/\/(.+)$/.exec(localPath);
  if (imported) return `${root}/${imported[1]}`;
  return `${root}/${localPath}`;
}
