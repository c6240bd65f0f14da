// Review comments on commits and diff lines.
import { bearerCheck } from '../shared/auth.js';
import { HttpError, assertValidId, projectRoot } from '../shared/paths.js';
import { assertHash } from '../git/validate.js';
import { createCommentStore } from '../git/comment-store.js';
import { displayName } from '../git/identity.js';
import { gitOptions } from '../git/repo.js';

const LINE_TYPES = new Set(['addition', 'deletion', 'context']);
const MAX_BODY = 64 * 1024;

function commentBody(value) {
  if (typeof value !== 'string' || value.trim() === '') throw new HttpError(400, 'Comment body is required');
  if (value.length > MAX_BODY) throw new HttpError(400, 'Comment body is too long');
  return value;
}

function filePath(value) {
  if (typeof value !== 'string' || value === '') throw new HttpError(400, 'path is required');
  return value.replace(/^\.\//, '').replace(/^\/+/, '');
}

function optionalCommit(value) {
  return value === undefined || value === null || value === '' ? null : assertHash(value).toLowerCase();
}

function optionalParent(value) {
  if (value === undefined || value === null || value === '') return undefined;
  if (typeof value !== 'string') throw new HttpError(400, 'Invalid parentId');
  return value;
}

function fileFields(body) {
  const lineNumber = Number(body.lineNumber);
  if (!Number.isInteger(lineNumber) || lineNumber < 0) throw new HttpError(400, 'Invalid lineNumber');
  if (!LINE_TYPES.has(body.lineType)) throw new HttpError(400, 'Invalid lineType');
  const contextLines = body.contextLines ?? [];
  if (!Array.isArray(contextLines) || contextLines.some((l) => typeof l !== 'string')) {
    throw new HttpError(400, 'contextLines must be a list of texts');
  }
  return { lineNumber, lineType: body.lineType, contextLines };
}

export function register(app, { config, db, tokens }) {
  app.addHook('onRequest', bearerCheck(tokens));
  const store = createCommentStore(db);
  const project = (req) => assertValidId(req.params.p, 'project id');
  const author = (p) => displayName(projectRoot(config, p), gitOptions(config));

  function created(reply, result) {
    if (result.error) throw new HttpError(400, result.error);
    return reply.code(201).send({ comment: result.comment });
  }

  app.get('/git/:p/comments/commit/:hash', async (req) => {
    const target = { kind: 'commit', commit: assertHash(req.params.hash).toLowerCase() };
    return { comments: store.list(project(req), target) };
  });

  app.post('/git/:p/comments/commit/:hash', async (req, reply) => {
    const p = project(req);
    const body = req.body || {};
    const target = { kind: 'commit', commit: assertHash(req.params.hash).toLowerCase() };
    const fields = { body: commentBody(body.body), parentId: optionalParent(body.parentId), author: await author(p) };
    return created(reply, store.add(p, target, fields));
  });

  app.get('/git/:p/comments/file', async (req) => {
    const target = { kind: 'file', path: filePath(req.query.path), commit: optionalCommit(req.query.commit) };
    return { comments: store.list(project(req), target) };
  });

  app.post('/git/:p/comments/file', async (req, reply) => {
    const p = project(req);
    const body = req.body || {};
    const target = { kind: 'file', path: filePath(body.path), commit: optionalCommit(body.commit) };
    const fields = {
      ...fileFields(body),
      body: commentBody(body.body),
      parentId: optionalParent(body.parentId),
      author: await author(p),
    };
    return created(reply, store.add(p, target, fields));
  });

  // The comment must be of the named type and about the named target (commit hash or file path).
  function existing(req, source) {
    const p = project(req);
    const type = source.type;
    if (type !== 'commit' && type !== 'file') throw new HttpError(400, 'type must be "commit" or "file"');
    const target = type === 'commit' ? assertHash(source.target).toLowerCase() : filePath(source.target);
    const row = store.find(p, req.params.id, type, target);
    if (!row) throw new HttpError(404, 'Comment not found');
    return p;
  }

  app.put('/git/:p/comments/:id', async (req) => {
    const body = req.body || {};
    const p = existing(req, body);
    return { comment: store.update(p, req.params.id, commentBody(body.body)) };
  });

  app.delete('/git/:p/comments/:id', async (req) => {
    const p = existing(req, req.query);
    store.remove(p, req.params.id);
    return { success: true };
  });
}
