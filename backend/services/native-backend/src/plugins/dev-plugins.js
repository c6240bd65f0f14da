// Development plugins: scaffolded into $HOME/Quorvel/plugins/<id>, built with esbuild and
// served by a file server of their own. There is no container engine: a plugin's "container"
// is its folder, and it keeps its port (recorded in dev_plugins) for as long as that is free.
// Operations on one plugin run one after another.
import fs from 'node:fs';
import path from 'node:path';
import { HttpError, PLUGINS_FOLDER, resolveInside } from '../shared/paths.js';
import { buildPlugin } from './build.js';
import { startFileServer } from './file-server.js';
import { PLUGIN_DESCRIPTION, PLUGIN_ICON, writeScaffold } from './scaffold.js';

export const DEV_PLUGIN_ID = /^[a-z][a-z0-9-]*$/;

const TABLE = `CREATE TABLE IF NOT EXISTS dev_plugins (
  id TEXT NOT NULL PRIMARY KEY,
  name TEXT NOT NULL,
  port INTEGER,
  includes_example INTEGER NOT NULL,
  created_at TEXT NOT NULL
)`;

export function createDevPlugins({ config, db, originPolicy }) {
  db.exec(TABLE);
  const q = {
    find: db.prepare('SELECT * FROM dev_plugins WHERE id = ?'),
    insert: db.prepare('INSERT INTO dev_plugins (id, name, port, includes_example, created_at) VALUES (?, ?, NULL, ?, ?)'),
    setPort: db.prepare('UPDATE dev_plugins SET port = ? WHERE id = ?'),
    remove: db.prepare('DELETE FROM dev_plugins WHERE id = ?'),
    pageRow: db.prepare('SELECT 1 FROM plugins WHERE id = ?'),
  };
  const running = new Map(); // id -> file server
  const queues = new Map(); // id -> tail of its operations

  function serial(id, fn) {
    const run = (queues.get(id) || Promise.resolve()).then(fn);
    const tail = run.catch(() => {});
    queues.set(id, tail);
    tail.then(() => {
      if (queues.get(id) === tail) queues.delete(id);
    });
    return run;
  }

  const folderOf = (id) => resolveInside(config.workspaceRoot, `${PLUGINS_FOLDER}/${id}`);

  function existing(id) {
    const row = typeof id === 'string' && DEV_PLUGIN_ID.test(id) ? q.find.get(id) : undefined;
    if (!row) throw new HttpError(404, `Development plugin not found: ${id}`);
    return row;
  }

  function info(row, { status, error } = {}) {
    const port = row.port ?? 0;
    return {
      id: row.id,
      name: row.name,
      description: PLUGIN_DESCRIPTION,
      icon: PLUGIN_ICON,
      containerId: row.id,
      containerPort: port,
      baseUrl: `http://localhost:${port}`,
      status,
      includesExample: row.includes_example === 1,
      ...(error ? { error } : {}),
    };
  }

  // Serves the plugin's folder, building it first when it has no bundle yet.
  async function serve(row) {
    if (running.has(row.id)) return { status: 'running', port: running.get(row.id).port };
    const dir = folderOf(row.id);
    if (!fs.existsSync(path.join(dir, 'dist', 'index.js'))) {
      const built = await buildPlugin(dir);
      if (!built.success) return { status: 'error', error: built.error };
    }
    try {
      const server = await startFileServer({ root: dir, port: row.port ?? 0, originPolicy });
      running.set(row.id, server);
      q.setPort.run(server.port, row.id);
      return { status: 'running', port: server.port };
    } catch (err) {
      return { status: 'error', error: `Failed to start file server: ${err.message}` };
    }
  }

  async function halt(id) {
    const server = running.get(id);
    running.delete(id);
    if (server) await server.close();
  }

  return {
    async create({ id, name, includeExample }) {
      if (typeof id !== 'string' || !DEV_PLUGIN_ID.test(id)) {
        throw new HttpError(400, 'Plugin ID must be lowercase, start with a letter and use only a-z, 0-9 and "-"');
      }
      if (typeof name !== 'string' || name.trim() === '') throw new HttpError(400, 'Plugin name is required');
      return serial(id, async () => {
        const dir = folderOf(id);
        if (q.find.get(id) || q.pageRow.get(id) || fs.existsSync(dir)) {
          throw new HttpError(409, 'A plugin with this ID already exists');
        }
        writeScaffold(dir, { id, name: name.trim(), includeExample: includeExample !== false });
        q.insert.run(id, name.trim(), includeExample !== false ? 1 : 0, new Date().toISOString());
        // A build or server failure leaves the plugin in place, in status "error" with the
        // reason: it can be mended, rebuilt and started, or deleted.
        const built = await buildPlugin(dir);
        const served = built.success ? await serve(q.find.get(id)) : { status: 'error', error: built.error };
        return info(q.find.get(id), served);
      });
    },

    start: (id) =>
      serial(id, async () => {
        const served = await serve(existing(id));
        return { status: served.status, containerPort: served.port, ...(served.error ? { error: served.error } : {}) };
      }),

    stop: (id) =>
      serial(id, async () => {
        existing(id);
        await halt(id);
        return { success: true, status: 'stopped' };
      }),

    rebuild: (id) =>
      serial(id, async () => {
        existing(id);
        return buildPlugin(folderOf(id));
      }),

    remove: (id) =>
      serial(id, async () => {
        existing(id);
        await halt(id);
        fs.rmSync(folderOf(id), { recursive: true, force: true });
        q.remove.run(id);
        return { success: true };
      }),

    async closeAll() {
      await Promise.all([...running.keys()].map(halt));
    },
  };
}
