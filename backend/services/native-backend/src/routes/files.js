// /files/{p}/…: the working copy of an environment or imported folder, $HOME/Quorvel/<p>.
// Requests may come without Authorization; a bearer that is sent must be a live token.
import { bearerCheck } from '../shared/auth.js';
import { bodyObject } from '../shared/json-body.js';
import { HttpError, existingProjectRoot, resolveInside, toDotPath } from '../shared/paths.js';
import { treeJsonStream } from '../shared/file-tree/index.js';
import { sendCompressed } from '../shared/compressed-answer.js';
import {
  existing,
  readFileLimited,
  writeFileInside,
  makeDirectory,
  deleteEntry,
  moveEntry,
  copyEntry,
  decodeContent,
  requirePath,
} from '../shared/file-ops.js';

export const CONTENT_BODY_LIMIT = 64 * 1024 * 1024;
export const BULK_BODY_LIMIT = 512 * 1024 * 1024;

export function register(app, { config, tokens }) {
  app.addHook('onRequest', bearerCheck(tokens));
  const rootOf = (req) => existingProjectRoot(config, req.params.p);

  app.get('/files/:p/tree', async (req, reply) => {
    const root = rootOf(req);
    const rel = req.query.path ?? '/';
    const { abs } = existing(root, rel, { kind: 'directory' });
    const showHidden = req.query.showHidden === 'true' || req.query.showHidden === '1';
    reply.type('application/json; charset=utf-8');
    return sendCompressed(req, reply, treeJsonStream(abs, toDotPath(root, abs), { showHidden }));
  });

  app.get('/files/:p/stat', async (req) => {
    const root = rootOf(req);
    const { abs, st } = existing(root, req.query.path);
    return {
      path: toDotPath(root, abs),
      fullPath: abs,
      size: st.size,
      type: st.isDirectory() ? 'directory' : 'file',
      isDirectory: st.isDirectory(),
      modifiedAt: st.mtime.toISOString(),
    };
  });

  app.get('/files/:p/read', async (req) => {
    const root = rootOf(req);
    return { content: readFileLimited(root, req.query.path).toString('utf8') };
  });

  app.post('/files/:p/write', { bodyLimit: CONTENT_BODY_LIMIT }, async (req) => {
    const root = rootOf(req);
    const { path: rel, content } = bodyObject(req);
    if (typeof content !== 'string') throw new HttpError(400, 'Missing or invalid "content"');
    writeFileInside(root, rel, content);
    return { success: true };
  });

  app.post('/files/:p/mkdir', async (req) => {
    const root = rootOf(req);
    makeDirectory(root, bodyObject(req).path);
    return { success: true };
  });

  app.delete('/files/:p', async (req) => {
    const root = rootOf(req);
    deleteEntry(root, req.query.path);
    return { success: true };
  });

  app.post('/files/:p/move', async (req) => {
    const root = rootOf(req);
    const { from, to } = bodyObject(req);
    return { success: true, path: moveEntry(root, from, to) };
  });

  app.post('/files/:p/copy', async (req) => {
    const root = rootOf(req);
    const { from, to } = bodyObject(req);
    return { success: true, path: copyEntry(root, from, to) };
  });

  app.post('/files/:p/upload', { bodyLimit: CONTENT_BODY_LIMIT }, async (req) => {
    const root = rootOf(req);
    const { path: rel, content, encoding } = bodyObject(req);
    writeFileInside(root, rel, decodeContent(content, encoding ?? 'base64'));
    return { success: true };
  });

  // A batch of files from the import dialog: every entry is checked before anything is written.
  app.post('/files/:p/bulk', { bodyLimit: BULK_BODY_LIMIT }, async (req) => {
    const root = rootOf(req);
    const { files } = bodyObject(req);
    if (!Array.isArray(files)) throw new HttpError(400, '"files" must be a list');
    const decoded = files.map((f, i) => {
      if (!f || typeof f !== 'object') throw new HttpError(400, `File ${i + 1} must be an object`);
      const rel = requirePath(f.path);
      resolveInside(root, rel);
      return { rel, data: decodeContent(f.content, f.encoding ?? 'base64', `files[${i}].content`) };
    });
    for (const { rel, data } of decoded) writeFileInside(root, rel, data);
    return { success: true, written: decoded.length };
  });
}
