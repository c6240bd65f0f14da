// /plugins/…: local plugin folders (validation, the user's confirmation and confined reads),
// per-plugin settings and development plugins. Every answer is JSON.
import { bearerCheck } from '../shared/auth.js';
import { bodyObject } from '../shared/json-body.js';
import { makeOriginPolicy } from '../shared/origin.js';
import { HttpError } from '../shared/paths.js';
import { validatePluginFolder } from '../plugins/manifest.js';
import { USER_SETTINGS_PREFIX, expandUserPath, folderRows, readPluginFile } from '../plugins/local-files.js';
import { createConfirmedFolders } from '../plugins/confirmed-folders.js';
import { createDevPlugins } from '../plugins/dev-plugins.js';

const MAX_PLUGIN_ID = 200;

function pluginId(req) {
  const id = req.params.id;
  if (typeof id !== 'string' || id === '' || id.length > MAX_PLUGIN_ID) throw new HttpError(400, 'Invalid plugin id');
  return id;
}

function registerSettings(app, { config, db, tokens }) {
  const find = db.prepare('SELECT settings FROM plugins WHERE id = ?');
  const save = db.prepare(`INSERT INTO plugins (id, name, settings, installed_at, updated_at) VALUES (?, ?, ?, ?, ?)
    ON CONFLICT (id) DO UPDATE SET settings = excluded.settings, updated_at = excluded.updated_at`);
  // No Authorization, or the page's placeholder value, counts as none; a terminal token passes.
  const credentialCheck = bearerCheck({ isValid: (t) => t === config.pluginSettingsCredential || tokens.isValid(t) });

  app.get('/plugins/:id/settings', { onRequest: credentialCheck }, async (req) => {
    const row = find.get(USER_SETTINGS_PREFIX + pluginId(req));
    return { settings: row && row.settings !== null ? JSON.parse(row.settings) : null };
  });

  app.put('/plugins/:id/settings', { onRequest: credentialCheck }, async (req) => {
    const key = USER_SETTINGS_PREFIX + pluginId(req);
    const body = bodyObject(req);
    if (!('settings' in body)) throw new HttpError(400, 'Missing "settings"');
    const now = new Date().toISOString();
    save.run(key, key, JSON.stringify(body.settings), now, now);
    return { success: true };
  });
}

function registerDevPlugins(app, { config, db }) {
  const dev = createDevPlugins({ config, db, originPolicy: makeOriginPolicy(config.extraOrigins) });
  app.addHook('onClose', () => dev.closeAll());

  app.post('/plugins/local', async (req) => dev.create(bodyObject(req)));
  app.post('/plugins/local/:id/start', async (req) => dev.start(req.params.id));
  app.post('/plugins/local/:id/stop', async (req) => dev.stop(req.params.id));
  app.post('/plugins/local/:id/rebuild', async (req) => dev.rebuild(req.params.id));
  app.delete('/plugins/local/:id', async (req) => dev.remove(req.params.id));
}

function registerLocalFolders(app, { config, db }) {
  const folders = createConfirmedFolders({ dataDir: config.dataDir, initialFolders: () => folderRows(db, config.home) });
  const folderOf = (text) => expandUserPath(config.home, text);

  app.get('/plugins/local/validate', async (req) => validatePluginFolder(folderOf(req.query.path)));

  // The user confirmed the folder ("Add Plugin"): from now on its files may be read.
  app.post('/plugins/local/folders', async (req) => folders.confirm(folderOf(bodyObject(req).path)));
  // The plugin was removed: its folder is read no more.
  app.delete('/plugins/local/folders', async (req) => {
    folders.forget(folderOf(req.query.path));
    return { success: true };
  });

  app.get('/plugins/local/read', async (req, reply) => {
    reply.header('Cache-Control', 'no-store');
    return { content: readPluginFile(config, folders, req.query.path) };
  });
}

export function register(app, ctx) {
  registerLocalFolders(app, ctx);
  registerSettings(app, ctx);
  registerDevPlugins(app, ctx);
}
