// A large streamed answer, gzip-compressed when the client takes it. The page's fetch always does,
// and a listing of many megabytes then crosses the connection (and the browser's network layer)
// at a small fraction of its size; compression runs off the main thread, while the answer is made.
import { pipeline } from 'node:stream';
import { createGzip, constants } from 'node:zlib';

const acceptsGzip = (req) => /\bgzip\b/i.test(req.headers['accept-encoding'] ?? '');

export function sendCompressed(req, reply, stream) {
  reply.header('Vary', 'Accept-Encoding');
  if (!acceptsGzip(req)) return reply.send(stream);
  reply.header('Content-Encoding', 'gzip');
  // The fastest level: text this repetitive still shrinks more than tenfold.
  const gzip = createGzip({ level: constants.Z_BEST_SPEED });
  return reply.send(pipeline(stream, gzip, () => {}));
}
