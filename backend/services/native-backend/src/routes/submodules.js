// The submodules of a project: list, pull, push, fetch and initialisation.
import fs from 'node:fs';
import path from 'node:path';
import { bearerCheck } from '../shared/auth.js';
import { declaredSubmodules, existingProjectRoot, findSubmodule, gitOptions } from '../git/repo.js';
import { initSubmodules, listSubmodules, submoduleAction } from '../git/submodules.js';
import { identityEnv } from '../git/identity.js';
import { outcome } from '../git/answers.js';
import { isOfflineRepositoryUrl } from '../codehost/mode.js';

export function register(app, { config, tokens }) {
  app.addHook('onRequest', bearerCheck(tokens));
  const opts = gitOptions(config);
  // The offline code host's repositories are local folders: submodules naming one of them may be
  // cloned over file://.
  const fileAllowed = (sub) => isOfflineRepositoryUrl(config, sub.url);

  app.get('/git/:p/submodules', async (req) => {
    const root = existingProjectRoot(config, req.params.p);
    return { submodules: await listSubmodules(config, root, opts) };
  });

  for (const action of ['pull', 'push', 'fetch']) {
    app.post(`/git/:p/submodules/${action}`, async (req) => {
      const root = existingProjectRoot(config, req.params.p);
      const sub = await findSubmodule(config, root, (req.body || {}).submodulePath);
      if (!fs.existsSync(path.join(sub.dir, '.git'))) {
        return { success: false, error: `Submodule not initialized: ${sub.path}`, stderr: '' };
      }
      const env = action === 'pull' ? await identityEnv(sub.dir, opts) : undefined;
      return outcome(await submoduleAction(action, sub, opts, env));
    });
  }

  // Every declared submodule whose path lies inside the working copy; the others are skipped.
  app.post('/git/:p/submodules/init', async (req) => {
    const root = existingProjectRoot(config, req.params.p);
    const subs = await declaredSubmodules(config, root);
    return outcome(await initSubmodules(root, subs, opts, fileAllowed));
  });
}
