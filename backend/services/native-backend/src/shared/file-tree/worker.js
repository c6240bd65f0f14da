// A tree walker thread: walks the folders it is sent and answers with the bytes (moved, not copied) and
// the folders left over.
import { parentPort } from 'node:worker_threads';
import { walkFolders } from './walk.js';

parentPort.on('message', ({ folders, showHidden, budget }) => {
  const { bytes, rest } = walkFolders(folders, { showHidden, budget });
  // A fresh buffer of its own: a small Buffer may share its memory with others, which must not move.
  const own = new Uint8Array(bytes.length);
  own.set(bytes);
  parentPort.postMessage({ bytes: own, rest }, [own.buffer]);
});
