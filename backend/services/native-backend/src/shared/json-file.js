// JSON files as the viewers read and write them: checked to be JSON that the page can draw, with
// an error that says what is wrong rather than a failure of the service.
import { HttpError } from './paths.js';

// Arrays and objects nested deeper than this are refused: the page (and JSON.stringify here) would
// run out of stack drawing them.
export const MAX_JSON_DEPTH = 1000;

const OPENERS = new Set(['[', '{']);
const CLOSERS = new Set([']', '}']);

// True when arrays and objects in a JSON text nest deeper than `limit`; brackets in strings do not count.
export function nestsDeeperThan(text, limit) {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (inString) {
      if (c === '\\') i++;
      else if (c === '"') inString = false;
    } else if (c === '"') {
      inString = true;
    } else if (OPENERS.has(c)) {
      if (++depth > limit) return true;
    } else if (CLOSERS.has(c)) {
      depth--;
    }
  }
  return false;
}

const tooDeep = (label) =>
  new HttpError(422, `Cannot show ${label}: its arrays and objects are nested more than ${MAX_JSON_DEPTH} levels deep`);

// The value of a JSON file's text (a leading byte-order mark is not part of it), or a 422.
export function parseJsonText(text, label) {
  const body = text.replace(/^\uFEFF/, '');
  let value;
  try {
    value = JSON.parse(body);
  } catch (err) {
    throw new HttpError(422, `Invalid JSON in ${label}: ${err.message}`);
  }
  if (nestsDeeperThan(body, MAX_JSON_DEPTH)) throw tooDeep(label);
  return value;
}

// A value written as a file: indented by two spaces, with a final newline.
export function jsonFileText(value, label) {
  try {
    return JSON.stringify(value, null, 2) + '\n';
  } catch (err) {
    if (err instanceof RangeError) throw tooDeep(label);
    throw err;
  }
}
