// /containers: there is no container engine here. An environment is its folder
// $HOME/Quorvel/<id> plus a status row; "running" and "stopped" are the row's word.
import crypto from 'node:crypto';
import fs from 'node:fs';
import { bodyObject } from '../shared/json-body.js';
import { HttpError, assertValidId, projectEntry, projectRoot } from '../shared/paths.js';
import { knownMount } from '../tools/credential-tools.js';

function record(row) {
  return {
    id: row.id,
    containerId: row.id,
    projectId: row.project_id,
    name: row.name,
    type: row.type,
    status: row.status,
    mounts: row.mounts ? JSON.parse(row.mounts) : [],
    createdAt: row.created_at,
    updatedAt: row.updated_at,
  };
}

export function register(app, { config, db }) {
  const find = db.prepare('SELECT * FROM containers WHERE id = ?');
  const insert = db.prepare(
    'INSERT INTO containers (id, project_id, name, type, status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
  );
  const setStatus = db.prepare('UPDATE containers SET status = ?, updated_at = ? WHERE id = ?');
  const remove = db.prepare('DELETE FROM containers WHERE id = ?');
  const setMounts = db.prepare('UPDATE containers SET mounts = ?, updated_at = ? WHERE id = ?');

  function ensureFolder(id) {
    fs.mkdirSync(config.workspaceRoot, { recursive: true, mode: 0o700 });
    const dir = projectRoot(config, id);
    fs.mkdirSync(dir, { recursive: true });
    return dir;
  }

  function existingRow(id) {
    assertValidId(id, 'container id');
    const row = find.get(id);
    if (!row) throw new HttpError(404, `Container not found: ${id}`);
    return row;
  }

  // {projectId}: the environment's container has the project's id, so that files, git and
  // terminals address it by that id. Asking again for the same project reuses it.
  // {name, type: "local-import"}: a new id for an imported folder.
  app.post('/containers', async (req) => {
    const body = bodyObject(req);
    const now = new Date().toISOString();
    if (body.projectId !== undefined) {
      const id = assertValidId(body.projectId, 'project id');
      ensureFolder(id);
      const row = find.get(id);
      if (row) setStatus.run('running', now, id);
      else insert.run(id, id, typeof body.name === 'string' ? body.name : id, 'environment', 'running', now, now);
      return { success: true, containerId: id, status: 'running' };
    }
    if (body.type === 'local-import') {
      if (typeof body.name !== 'string' || body.name.trim() === '') throw new HttpError(400, 'Missing or invalid "name"');
      const id = crypto.randomUUID();
      ensureFolder(id);
      insert.run(id, null, body.name, 'local-import', 'running', now, now);
      return { success: true, containerId: id, status: 'running' };
    }
    throw new HttpError(400, 'Expected "projectId", or "name" with type "local-import"');
  });

  app.get('/containers/:id', async (req) => record(existingRow(req.params.id)));

  for (const [action, status] of [
    ['start', 'running'],
    ['stop', 'stopped'],
  ]) {
    app.post(`/containers/:id/${action}`, async (req) => {
      const row = existingRow(req.params.id);
      if (status === 'running') ensureFolder(row.id);
      setStatus.run(status, new Date().toISOString(), row.id);
      return { success: true, containerId: row.id, status };
    });
  }

  // {mounts: [{hostPath, containerPath, readOnly}]}: the credential-tool mounts of the
  // environment, only the known pairs. Recorded for the environment's next start; the tools'
  // files are already at their host paths for its shells, so nothing is linked or copied
  // into the environment's folder.
  app.put('/containers/:id/mounts', async (req) => {
    const row = existingRow(req.params.id);
    const { mounts } = bodyObject(req);
    if (!Array.isArray(mounts)) throw new HttpError(400, '"mounts" must be a list');
    const known = mounts.map((m, i) => {
      const tool = knownMount(m);
      if (!tool) throw new HttpError(400, `Mount ${i + 1} is not a known credential tool mount`);
      return tool;
    });
    const list = [...new Set(known)].map(({ hostPath, containerPath, readOnly }) => ({ hostPath, containerPath, readOnly }));
    setMounts.run(JSON.stringify(list), new Date().toISOString(), row.id);
    return { success: true, containerId: row.id, mounts: list };
  });

  // Removes the row and the folder; a folder left without a row is removed too.
  app.delete('/containers/:id', async (req) => {
    const id = assertValidId(req.params.id, 'container id');
    const dir = projectEntry(config, id);
    const row = find.get(id);
    const hasFolder = fs.existsSync(dir) || isLink(dir);
    if (!row && !hasFolder) throw new HttpError(404, `Container not found: ${id}`);
    // rmSync does not follow a symlink at dir: only the link itself would go.
    fs.rmSync(dir, { recursive: true, force: true });
    remove.run(id);
    return { success: true };
  });
}

function isLink(p) {
  try {
    return fs.lstatSync(p).isSymbolicLink();
  } catch {
    return false;
  }
}
