// The page's one file watcher, using the shell's file-system watch and home directory.
import { watch } from '@zelvo/api/fs/index';
import { homeDir } from '@zelvo/api/path';
import { FileWatcher } from './fileWatcher';

export const fileWatcher = new FileWatcher({ homeDir, watch });
