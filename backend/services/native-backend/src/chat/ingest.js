// Reads transcripts into the chat store: <dir>/<project>/<conversation>.jsonl, each file from
// where the last read stopped, complete lines only (a line still being written waits for its
// newline). Runs synchronously, so two reads of one file never interleave.
import fs from 'node:fs';
import path from 'node:path';
import { isValidId } from '../shared/paths.js';
import { parseTranscriptLine } from './transcript.js';

const SUFFIX = '.jsonl';

// The conversation id a file name stands for, or null for a file that is no transcript.
export function conversationIdOf(fileName) {
  if (!fileName.endsWith(SUFFIX)) return null;
  const id = fileName.slice(0, -SUFFIX.length);
  return isValidId(id) ? id : null;
}

export function projectFolder(dir, projectId) {
  return path.join(dir, projectId);
}

// A transcript is a regular file of the folder itself: a symbolic link is not followed (it could
// lead anywhere) and a FIFO or device is not read, by the watch as by a sync.
const OPEN_FLAGS = fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW | fs.constants.O_NONBLOCK;

class NoTranscript extends Error {}

// The bytes of a file after `offset`, up to its last newline. A file shorter than the offset
// was replaced: it is read again from the start (ids already stored are kept once).
function readCompleteLines(file, offset) {
  let fd;
  try {
    fd = fs.openSync(file, OPEN_FLAGS);
  } catch (err) {
    // Removed or replaced by a folder since it was listed, or a link: nothing to read.
    if (['ENOENT', 'EISDIR', 'ELOOP', 'ENXIO'].includes(err.code)) throw new NoTranscript();
    throw err;
  }
  try {
    const st = fs.fstatSync(fd);
    if (!st.isFile()) throw new NoTranscript();
    const size = st.size;
    const start = size < offset ? 0 : offset;
    const buf = Buffer.alloc(size - start);
    let got = 0;
    while (got < buf.length) {
      const n = fs.readSync(fd, buf, got, buf.length - got, start + got);
      if (n === 0) break;
      got += n;
    }
    const end = buf.lastIndexOf(0x0a, got - 1);
    if (end < 0) return { text: '', offset: start };
    return { text: buf.toString('utf8', 0, end), offset: start + end + 1 };
  } finally {
    fs.closeSync(fd);
  }
}

// Reads one transcript; returns what changed (see store.apply) and the lines skipped.
export function ingestFile(store, dir, projectId, conversationId) {
  const file = path.join(projectFolder(dir, projectId), conversationId + SUFFIX);
  const row = store.conversationRow(projectId, conversationId);
  let read;
  try {
    read = readCompleteLines(file, row ? row.read_offset : 0);
  } catch (err) {
    if (err instanceof NoTranscript) return { skipped: 0, change: null };
    throw err;
  }
  const { text, offset } = read;
  if (row && offset === row.read_offset) return { skipped: 0, change: null };
  let summary;
  let skipped = 0;
  const messages = [];
  for (const line of text === '' ? [] : text.split('\n')) {
    const rec = parseTranscriptLine(line);
    if (!rec) skipped += 1;
    else if (rec.kind === 'summary') summary = rec.summary;
    else messages.push(rec.message);
  }
  return { skipped, change: { conversationId, ...store.apply(projectId, conversationId, { summary, messages, offset }) } };
}

// Reads every transcript of a project. No folder means no conversations.
export function ingestProject(store, dir, projectId) {
  let entries;
  try {
    entries = fs.readdirSync(projectFolder(dir, projectId), { withFileTypes: true });
  } catch (err) {
    if (err.code === 'ENOENT' || err.code === 'ENOTDIR') return { skipped: 0, changes: [] };
    throw err;
  }
  let skipped = 0;
  const changes = [];
  for (const entry of entries) {
    const id = entry.isFile() ? conversationIdOf(entry.name) : null;
    if (!id) continue;
    const r = ingestFile(store, dir, projectId, id);
    skipped += r.skipped;
    if (r.change) changes.push(r.change);
  }
  return { skipped, changes };
}
