// The file-system set. Every path must lie below $HOME/Quorvel; the native side refuses others.
import { invoke, transformCallback, core } from '../core';

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export interface WatchEvent {
  // What happened to the paths in the gathered interval.
  type: 'create' | 'remove' | 'modify' | 'any';
  paths: string[];
}

export interface WatchOptions {
  recursive?: boolean;
  // Changes are gathered this long before one notification per kind is sent.
  delayMs?: number;
}

export type UnwatchFn = () => void;

export const exists = (path: string): Promise<boolean> => invoke<boolean>('plugin:fs|exists', { path });

export const mkdir = (path: string, options: { recursive?: boolean; mode?: number } = {}): Promise<void> =>
  invoke<void>('plugin:fs|mkdir', { path, options });

export const readDir = (path: string): Promise<DirEntry[]> => invoke<DirEntry[]>('plugin:fs|read_dir', { path });

export const readTextFile = (path: string): Promise<string> => invoke<string>('plugin:fs|read_text_file', { path });

export async function readFile(path: string): Promise<Uint8Array> {
  const base64 = await invoke<string>('plugin:fs|read_file', { path });
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function watch(
  paths: string | string[],
  callback: (event: WatchEvent) => void,
  options: WatchOptions = {},
): Promise<UnwatchFn> {
  const channel = transformCallback((event) => callback(event as WatchEvent));
  let rid: number;
  try {
    rid = await invoke<number>('plugin:fs|watch', {
      paths: Array.isArray(paths) ? paths : [paths],
      options: { recursive: options.recursive ?? false, delayMs: options.delayMs ?? 2000 },
      onEvent: channel,
    });
  } catch (error) {
    core().unregisterCallback(channel);
    throw error;
  }
  return () => {
    core().unregisterCallback(channel);
    invoke('plugin:resources|close', { rid }).catch(() => undefined);
  };
}
