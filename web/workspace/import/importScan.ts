// Reading a chosen folder into memory, leaving out what its root .gitignore excludes.
import { messageOf } from '../../services';
import { GitIgnoreMatcher } from './gitignoreMatcher';

const TAG = '[ImportDialog]';

export interface ScannedFile {
  // Relative, "/"-separated, no leading slash.
  path: string;
  content: Uint8Array;
  size: number;
}

export interface ImportScan {
  name: string;
  isGitRepo: boolean;
  fileCount: number;
  totalSize: number;
  files: ScannedFile[];
}

export const READ_FAILURE = 'Failed to read folder: ';

// Thrown for a pick the user cancelled: nothing is shown.
export class PickCancelled extends Error {}

export function buildScan(name: string, files: ScannedFile[]): ImportScan {
  return {
    name,
    isGitRepo: files.some((f) => f.path === '.git/HEAD' || f.path.startsWith('.git/')),
    fileCount: files.length,
    totalSize: files.reduce((sum, f) => sum + f.size, 0),
    files,
  };
}

// A file that cannot be read is left out.
async function readFile(file: Blob, path: string): Promise<ScannedFile | null> {
  try {
    const content = new Uint8Array(await file.arrayBuffer());
    return { path, content, size: content.byteLength };
  } catch (err) {
    console.warn(`${TAG} Skipping unreadable file ${path}:`, err);
    return null;
  }
}

const readFailure = (err: unknown) => new Error(READ_FAILURE + messageOf(err, String(err)));

// The files of an <input webkitdirectory>, each with its webkitRelativePath "<folder>/<path>".
export async function scanInputFiles(list: ArrayLike<File>): Promise<ImportScan | null> {
  const files = Array.from(list);
  if (files.length === 0) return null;
  try {
    const name = (files[0]!.webkitRelativePath || files[0]!.name).split('/')[0]!;
    const prefix = `${name}/`;
    const relative = (f: File) => {
      const full = f.webkitRelativePath || f.name;
      return full.startsWith(prefix) ? full.slice(prefix.length) : full;
    };
    const ignoreFile = files.find((f) => relative(f) === '.gitignore');
    const matcher = ignoreFile ? new GitIgnoreMatcher(await ignoreFile.text()) : null;
    const kept: ScannedFile[] = [];
    for (const file of files) {
      const path = relative(file);
      if (matcher?.isIgnored(path)) continue;
      const read = await readFile(file, path);
      if (read) kept.push(read);
    }
    return buildScan(name, kept);
  } catch (err) {
    throw readFailure(err);
  }
}

// The parts of the directory-picker interface that the walk uses.
export interface DirectoryEntryHandle {
  kind: 'file' | 'directory';
  name: string;
}
export interface FileEntryHandle extends DirectoryEntryHandle {
  kind: 'file';
  getFile(): Promise<File>;
}
export interface FolderHandle extends DirectoryEntryHandle {
  kind: 'directory';
  values(): AsyncIterable<FileEntryHandle | FolderHandle>;
  getFileHandle(name: string): Promise<FileEntryHandle>;
}

async function readRootIgnore(root: FolderHandle): Promise<GitIgnoreMatcher | null> {
  let handle: FileEntryHandle;
  try {
    handle = await root.getFileHandle('.gitignore');
  } catch {
    return null;
  }
  return new GitIgnoreMatcher(await (await handle.getFile()).text());
}

// Depth first, in the order the interface lists the entries; an ignored directory is not entered.
async function walk(folder: FolderHandle, parent: string, matcher: GitIgnoreMatcher | null, out: ScannedFile[]) {
  for await (const entry of folder.values()) {
    const path = parent ? `${parent}/${entry.name}` : entry.name;
    if (matcher?.isIgnored(path)) continue;
    if (entry.kind === 'directory') {
      await walk(entry, path, matcher, out);
      continue;
    }
    let file: File;
    try {
      file = await entry.getFile();
    } catch (err) {
      console.warn(`${TAG} Skipping unreadable file ${path}:`, err);
      continue;
    }
    const read = await readFile(file, path);
    if (read) out.push(read);
  }
}

export async function scanDirectoryHandle(root: FolderHandle): Promise<ImportScan> {
  try {
    const matcher = await readRootIgnore(root);
    const files: ScannedFile[] = [];
    await walk(root, '', matcher, files);
    return buildScan(root.name, files);
  } catch (err) {
    throw readFailure(err);
  }
}

type PickerWindow = Window & { showDirectoryPicker?: (options: { mode: 'read' }) => Promise<FolderHandle> };

export function hasDirectoryPicker(): boolean {
  return typeof (window as PickerWindow).showDirectoryPicker === 'function';
}

// Asks for a folder; a cancelled pick throws PickCancelled.
export async function pickDirectory(): Promise<FolderHandle> {
  try {
    return await (window as PickerWindow).showDirectoryPicker!({ mode: 'read' });
  } catch (err) {
    if (err instanceof DOMException && err.name === 'AbortError') throw new PickCancelled();
    throw readFailure(err);
  }
}
