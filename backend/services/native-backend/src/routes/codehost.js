// Device-flow sign-in and the code host's organisations, repositories and projects.
import { HttpError } from '../shared/paths.js';
import { codeHostFor } from '../codehost/index.js';

function githubToken(req) {
  const token = req.headers['x-github-token'];
  if (typeof token !== 'string' || token === '') throw new HttpError(401, 'Missing GitHub token');
  return token;
}

function optionalText(value, what) {
  if (value === undefined || value === '') return undefined;
  if (typeof value !== 'string') throw new HttpError(400, `Invalid ${what}`);
  return value;
}

export function register(app, { config }) {
  const hostReady = codeHostFor(config);

  app.post('/auth/github/device', async () => (await hostReady).startDeviceFlow());

  app.post('/auth/github/device/poll', async (req) => (await hostReady).pollDeviceFlow((req.body || {}).deviceCode));

  app.get('/github/orgs', async (req) => (await hostReady).listOrgs(githubToken(req)));

  app.get('/github/repos', async (req) =>
    (await hostReady).listRepos(githubToken(req), {
      owner: optionalText(req.query.owner, 'owner'),
      ownerType: optionalText(req.query.owner_type, 'owner_type'),
    }),
  );

  app.post('/github/repos', async (req, reply) => {
    const body = req.body || {};
    const repo = await (
      await hostReady
    ).createRepo(githubToken(req), {
      name: body.name,
      description: optionalText(body.description, 'description'),
      private: body.private === true,
      org: optionalText(body.org, 'org'),
    });
    return reply.code(201).send(repo);
  });

  app.get('/github/projects', async (req) =>
    (await hostReady).listProjects(githubToken(req), {
      owner: optionalText(req.query.owner, 'owner'),
      ownerType: optionalText(req.query.owner_type, 'owner_type') || 'user',
    }),
  );
}
