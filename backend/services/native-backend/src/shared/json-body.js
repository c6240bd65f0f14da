// JSON request bodies: empty means absent; anything unreadable is a 400 with a fixed text
// (the parser's own message would quote the body back).
import { HttpError } from './paths.js';

export function parseJsonBody(text) {
  if (text === undefined || text.trim() === '') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    throw new HttpError(400, 'Malformed JSON body');
  }
}

// The body as an object, or a 400 naming what was expected.
export function bodyObject(req) {
  const body = req.body;
  if (body === undefined || body === null) return {};
  if (typeof body !== 'object' || Array.isArray(body)) throw new HttpError(400, 'Request body must be a JSON object');
  return body;
}
