// The file viewers' calls: /files/{p}/json (GET, PUT) and /files/{p}/raw.
// The JSON calls take the file as a value (`data`) or, for the table viewer, which edits the text
// only where the user edited it, as its text (`format=text` answers `text`; a PUT of `text` writes it
// as it stands).
import fs from 'node:fs';
import { bearerCheck } from '../shared/auth.js';
import { bodyObject } from '../shared/json-body.js';
import { HttpError, existingProjectRoot } from '../shared/paths.js';
import { existing, readFileLimited, writeFileInside } from '../shared/file-ops.js';
import { contentTypeFor, RAW_SECURITY_HEADERS } from '../shared/content-types.js';
import { jsonFileText, parseJsonText } from '../shared/json-file.js';
import { CONTENT_BODY_LIMIT } from './files.js';

export function register(app, { config, tokens }) {
  app.addHook('onRequest', bearerCheck(tokens));
  const rootOf = (req) => existingProjectRoot(config, req.params.p);

  app.get('/files/:p/json', async (req) => {
    const root = rootOf(req);
    const text = readFileLimited(root, req.query.path).toString('utf8');
    const data = parseJsonText(text, req.query.path);
    return req.query.format === 'text' ? { text } : { data };
  });

  app.put('/files/:p/json', { bodyLimit: CONTENT_BODY_LIMIT }, async (req) => {
    const root = rootOf(req);
    const body = bodyObject(req);
    if ('text' in body) {
      if (typeof body.text !== 'string') throw new HttpError(400, 'Missing or invalid "text"');
      parseJsonText(body.text, req.query.path);
      writeFileInside(root, req.query.path, body.text);
      return { success: true };
    }
    if (!('data' in body)) throw new HttpError(400, 'Missing "data"');
    writeFileInside(root, req.query.path, jsonFileText(body.data, req.query.path));
    return { success: true };
  });

  app.get('/files/:p/raw', async (req, reply) => {
    const root = rootOf(req);
    const { abs, st } = existing(root, req.query.path, { kind: 'file' });
    reply.headers(RAW_SECURITY_HEADERS);
    reply.header('Content-Type', contentTypeFor(abs));
    reply.header('Content-Length', st.size);
    reply.header('Cache-Control', 'no-cache');
    return reply.send(fs.createReadStream(abs));
  });
}
