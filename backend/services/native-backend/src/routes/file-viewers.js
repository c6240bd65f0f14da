// The file viewers' calls: /files/{p}/json (GET, PUT) and /files/{p}/raw.
import fs from 'node:fs';
import { bearerCheck } from '../shared/auth.js';
import { bodyObject } from '../shared/json-body.js';
import { HttpError, existingProjectRoot } from '../shared/paths.js';
import { existing, readFileLimited, writeFileInside } from '../shared/file-ops.js';
import { contentTypeFor, RAW_SECURITY_HEADERS } from '../shared/content-types.js';
import { CONTENT_BODY_LIMIT } from './files.js';

export function register(app, { config, tokens }) {
  app.addHook('onRequest', bearerCheck(tokens));
  const rootOf = (req) => existingProjectRoot(config, req.params.p);

  app.get('/files/:p/json', async (req) => {
    const root = rootOf(req);
    const text = readFileLimited(root, req.query.path).toString('utf8');
    try {
      return { data: JSON.parse(text.replace(/^\uFEFF/, '')) };
    } catch (err) {
      throw new HttpError(422, `Invalid JSON in ${req.query.path}: ${err.message}`);
    }
  });

  app.put('/files/:p/json', { bodyLimit: CONTENT_BODY_LIMIT }, async (req) => {
    const root = rootOf(req);
    const body = bodyObject(req);
    if (!('data' in body)) throw new HttpError(400, 'Missing "data"');
    writeFileInside(root, req.query.path, JSON.stringify(body.data, null, 2) + '\n');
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
