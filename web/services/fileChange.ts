// One change of a working copy, delivered in batches by the file watcher.
export type FileChangeType = 'add' | 'unlink' | 'change';

export interface FileChangeEvent {
  type: FileChangeType;
  path: string;
  isDirectory: boolean;
  timestamp: number;
}

export type FileChangeCallback = (batch: FileChangeEvent[]) => void;
