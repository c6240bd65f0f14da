import { beforeEach, describe, expect, it } from 'vitest';
import { importFolder } from '../../../workspace/import/importFolder';
import {
  buildScan,
  scanDirectoryHandle,
  scanInputFiles,
  type FileEntryHandle,
  type FolderHandle,
  type ScannedFile,
} from '../../../workspace/import/importScan';
import { fakeWorkspace, type FakeWorkspace } from './fakeWorkspace';

const bytes = (text: string) => new TextEncoder().encode(text);

// A file as <input webkitdirectory> hands it over; `unreadable` makes every read fail.
function inputFile(relativePath: string, text: string, unreadable = false): File {
  const file = new File([text], relativePath.split('/').pop()!);
  Object.defineProperty(file, 'webkitRelativePath', { value: relativePath });
  if (unreadable) {
    const fail = () => Promise.reject(new DOMException('A requested file could not be read', 'NotReadableError'));
    Object.assign(file, { arrayBuffer: fail, text: fail });
  }
  return file;
}

describe('reading a chosen folder', () => {
  it('keeps what the CRLF .gitignore does not exclude and leaves out unreadable files', async () => {
    const scan = await scanInputFiles([
      inputFile('proj/.gitignore', '*.log\r\n!keep.log\r\nbuild/\r\n'),
      inputFile('proj/.git/HEAD', 'ref: refs/heads/main\n'),
      inputFile('proj/src/a.js', 'a'),
      inputFile('proj/debug.log', 'x'),
      inputFile('proj/keep.log', 'kept'),
      inputFile('proj/build/out.js', 'x'),
      inputFile('proj/broken.txt', 'x', true),
    ]);
    expect(scan).toMatchObject({ name: 'proj', isGitRepo: true, fileCount: 4 });
    expect(scan!.files.map((f) => f.path)).toEqual(['.gitignore', '.git/HEAD', 'src/a.js', 'keep.log']);
    expect(scan!.totalSize).toBe(scan!.files.reduce((n, f) => n + f.content.byteLength, 0));
  });

  it('reports a folder it cannot read', async () => {
    await expect(scanInputFiles([inputFile('proj/.gitignore', '', true), inputFile('proj/a', 'a')])).rejects.toThrow(
      /^Failed to read folder: A requested file could not be read$/,
    );
  });

  it('walks a picked directory depth first without entering ignored directories', async () => {
    const visited: string[] = [];
    const file = (name: string, text: string, unreadable = false): FileEntryHandle => ({
      kind: 'file',
      name,
      getFile: async () => {
        visited.push(name);
        if (unreadable) throw new DOMException('gone', 'NotFoundError');
        return new File([text], name);
      },
    });
    const dir = (name: string, entries: (FileEntryHandle | FolderHandle)[]): FolderHandle => ({
      kind: 'directory',
      name,
      async *values() {
        if (name === 'node_modules') throw new Error('must not be entered');
        yield* entries;
      },
      getFileHandle: async (child) => {
        const found = entries.find((e) => e.name === child && e.kind === 'file');
        if (!found) throw new DOMException('none', 'NotFoundError');
        return found as FileEntryHandle;
      },
    });
    const root = dir('picked', [
      file('.gitignore', 'node_modules\n'),
      dir('src', [file('a.ts', 'a'), dir('deep', [file('b.ts', 'b')])]),
      dir('node_modules', [file('x.js', 'x')]),
      file('gone.txt', '', true),
      file('z.md', 'z'),
    ]);
    const scan = await scanDirectoryHandle(root);
    expect(scan.name).toBe('picked');
    expect(scan.isGitRepo).toBe(false);
    expect(scan.files.map((f) => f.path)).toEqual(['.gitignore', 'src/a.ts', 'src/deep/b.ts', 'z.md']);
    expect(visited).not.toContain('x.js');
  });
});

describe('importing a scan', () => {
  let fake: FakeWorkspace;
  let steps: [number, string | undefined][];
  const report = (progress: number, text?: string) => steps.push([Number(progress.toFixed(4)), text]);

  beforeEach(() => {
    fake = fakeWorkspace();
    steps = [];
    fake.routes.set('POST /containers', { body: { containerId: 'c-1' } });
    fake.routes.set('POST /files/c-1/bulk', { body: { success: true } });
  });

  const files = (n: number): ScannedFile[] =>
    Array.from({ length: n }, (_, i) => ({ path: `f${i}.txt`, content: bytes(`file ${i}`), size: 6 }));

  it('sends 120 files as batches of 50, 50 and 20, then records the folder', async () => {
    const imported = await importFolder(buildScan('sample', files(120)), report);
    expect(imported).toEqual({ id: 'c-1', name: 'sample', containerId: 'c-1' });
    const batches = fake.fetch.requests.filter((r) => r.url.endsWith('/files/c-1/bulk'));
    expect(batches.map((r) => (r.body as { files: unknown[] }).files.length)).toEqual([50, 50, 20]);
    expect((batches[0]!.body as { files: unknown[] }).files[1]).toEqual({
      path: 'f1.txt',
      content: btoa('file 1'),
      encoding: 'base64',
    });
    expect(fake.fetch.requests[0]!.body).toEqual({ name: 'sample', type: 'local-import' });
    expect(steps.filter(([, text]) => text).map(([, text]) => text)).toEqual([
      'Creating container...',
      'Uploading files (1/3)...',
      'Uploading files (2/3)...',
      'Uploading files (3/3)...',
      'Finalizing...',
      'Done!',
    ]);
    expect(steps.map(([p]) => p)).toEqual([0, 0.1, 0.1, 0.4542, 0.4542, 0.8083, 0.8083, 0.95, 0.95, 1]);
    const insert = fake.statements.find((s) => s.sql.startsWith('INSERT INTO local_repositories'))!;
    expect(insert.params.slice(0, 4)).toEqual(['c-1', 'sample', 'container://c-1', 0]);
  });

  it('records an empty folder without sending a batch', async () => {
    await importFolder(buildScan('empty', []), report);
    expect(fake.calls()).toEqual(['POST /containers']);
    expect(steps.map(([p]) => p)).toEqual([0, 0.1, 0.95, 1]);
    expect(fake.statements.some((s) => s.sql.startsWith('INSERT INTO local_repositories'))).toBe(true);
  });

  it.each([
    ['a refused container', 'POST /containers', { status: 500, body: { error: 'disk full' } }, 'disk full'],
    ['a refused container without text', 'POST /containers', { status: 500, text: 'oops' }, 'Failed to create container'],
    ['a refused batch', 'POST /files/c-1/bulk', { status: 413, body: {} }, 'Failed to upload files batch 1'],
  ])('fails on %s with its text and records nothing', async (_name, route, answer, text) => {
    fake.routes.set(route, answer);
    await expect(importFolder(buildScan('sample', files(3)), report)).rejects.toThrow(text);
    expect(fake.statements.some((s) => s.sql.startsWith('INSERT INTO local_repositories'))).toBe(false);
  });
});
