// Well-known folders and path text operations, answered by the native side.
import { invoke } from './core';

function directory(name: string): Promise<string> {
  return invoke<string>('plugin:path|resolve_directory', { directory: name });
}

export const homeDir = (): Promise<string> => directory('home');
export const cacheDir = (): Promise<string> => directory('cache');
export const configDir = (): Promise<string> => directory('config');
export const dataDir = (): Promise<string> => directory('data');
export const tempDir = (): Promise<string> => directory('temp');
export const appDataDir = (): Promise<string> => directory('appData');

export const join = (...paths: string[]): Promise<string> => invoke<string>('plugin:path|join', { paths });
export const normalize = (path: string): Promise<string> => invoke<string>('plugin:path|normalize', { path });
export const basename = (path: string, ext?: string): Promise<string> =>
  invoke<string>('plugin:path|basename', { path, ext: ext ?? '' });
export const dirname = (path: string): Promise<string> => invoke<string>('plugin:path|dirname', { path });
export const extname = (path: string): Promise<string> => invoke<string>('plugin:path|extname', { path });
export const isAbsolute = (path: string): Promise<boolean> => invoke<boolean>('plugin:path|is_absolute', { path });
