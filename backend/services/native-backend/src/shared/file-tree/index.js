// GET /files/{p}/tree as JSON bytes. A small tree is walked on the request's thread; a large one is cut
// into stretches of the listing that the walker threads take on in parallel, joined in order.
import { walkFolders } from './walk.js';
import { walkElsewhere, WORKER_COUNT } from './workers.js';

// Entries walked here before the walker threads are asked to help.
const HERE_BUDGET = 2000;
// Entries a walker writes before it hands the rest back to be shared out again.
const STRETCH_BUDGET = 1000;

// Cuts a list of folders into up to `parts` stretches that follow each other.
function cut(folders, parts) {
  const size = Math.ceil(folders.length / parts);
  const stretches = [];
  for (let i = 0; i < folders.length; i += size) stretches.push(folders.slice(i, i + size));
  return stretches;
}

// The listings of the folders and everything below them, as pieces in order.
async function walkRest(folders, showHidden) {
  if (!folders.length) return [];
  const stretches = cut(folders, WORKER_COUNT).map(async (stretch) => {
    const { bytes, rest } = await walkElsewhere(stretch, { showHidden, budget: STRETCH_BUDGET });
    return [bytes, ...(await walkRest(rest, showHidden))];
  });
  return (await Promise.all(stretches)).flat();
}

const OPEN = Buffer.from('{"entries":[');
const CLOSE = Buffer.from(']}');
const COMMA = Buffer.from(',');

// start is an absolute folder inside root; startDot is its "./"-form ("." for root). The answer body
// {"entries": [...]}.
export async function listTreeJson(start, startDot, { showHidden = false } = {}) {
  const here = walkFolders([[start, startDot]], { showHidden, budget: HERE_BUDGET });
  const pieces = [here.bytes, ...(await walkRest(here.rest, showHidden))].filter((p) => p.length > 0);
  const body = [OPEN];
  pieces.forEach((piece, i) => {
    if (i > 0) body.push(COMMA);
    body.push(piece);
  });
  body.push(CLOSE);
  return Buffer.concat(body);
}
