// GET /files/{p}/tree as a stream of JSON bytes, {"entries": [...]}, written while the tree is walked.
// The answer of a large tree is never held whole: it goes out in chunks of moderate size, whose memory
// is reused from chunk to chunk, instead of one buffer of many megabytes that is built, copied and
// touched afresh on every request.
import { Readable } from 'node:stream';
import { walkTree } from './walk.js';

// Text gathered before it is sent on as one chunk.
const CHUNK_CHARS = 64 * 1024;

async function* jsonChunks(start, startDot, options) {
  let text = '{"entries":[';
  let first = true;
  for await (const members of walkTree(start, startDot, options)) {
    text += first ? members : `,${members}`;
    first = false;
    if (text.length >= CHUNK_CHARS) {
      yield Buffer.from(text);
      text = '';
    }
  }
  yield Buffer.from(`${text}]}`);
}

// start is an absolute folder inside root; startDot is its "./"-form ("." for root).
export function treeJsonStream(start, startDot, { showHidden = false } = {}) {
  return Readable.from(jsonChunks(start, startDot, { showHidden }), { objectMode: false });
}
