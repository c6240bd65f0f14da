// The offline code host: accounts, organisations, repositories and projects from a fixture
// description, repositories as local bare repositories, and a device flow that approves itself.
//
// A description (see fixtures/demo.json):
//   demo            true for the data `make run` shows
//   deviceFlow      { interval, expiresIn, approveAfterPolls, user: login signed in by the flow }
//   users           [{ id, login, name, email, avatarUrl, token }]
//   organizations   [{ id, login, name, avatarUrl, members: [login] }]
//   repositories    [{ id, owner, name, description, private, fork, archived, language, defaultBranch,
//                      collaborators: [login], commits: [{ message, files: { path: text | null } }],
//                      submodules: [{ path, repo: "owner/name" }] }]
//   projects        [{ id, owner, number, title, description, closed, createdAt, updatedAt }]
// Repositories made through POST /github/repos are kept in <data>/codehost/created.json.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { HttpError } from '../shared/paths.js';
import { git, failureText } from '../git/run-git.js';
import { barePath, fileUrl, makeBareRepositories } from '../../fixtures/make-repos.js';
import { createDeviceFlows } from './device-flow.js';
import { offlineRepositoriesRoot } from './mode.js';

const NAME = /^[A-Za-z0-9._-]+$/;

function publicUser(u) {
  return { id: u.id, login: u.login, name: u.name || u.login, avatarUrl: u.avatarUrl || '', email: u.email };
}

export async function createOfflineCodeHost({ description, dataDir }) {
  const root = offlineRepositoriesRoot({ dataDir });
  fs.mkdirSync(root, { recursive: true, mode: 0o700 });
  const createdFile = path.join(root, 'created.json');
  const users = description.users || [];
  const orgs = description.organizations || [];
  const created = fs.existsSync(createdFile) ? JSON.parse(fs.readFileSync(createdFile, 'utf8')) : [];
  const repos = [...(description.repositories || []), ...created];
  await makeBareRepositories({ repositories: repos }, root);

  const lastCommitDates = new Map(
    await Promise.all(
      repos.map(async (r) => {
        const res = await git(['log', '-1', '--format=%cI'], { cwd: barePath(root, r.owner, r.name) });
        return [`${r.owner}/${r.name}`, res.ok && res.stdout.trim() ? res.stdout.trim() : r.createdAt || null];
      }),
    ),
  );

  const byToken = (token) => users.find((u) => u.token && u.token === token);
  const orgOf = (login) => orgs.find((o) => o.login.toLowerCase() === String(login).toLowerCase());
  const isMember = (user, org) => (org.members || []).includes(user.login);
  const ownerType = (login) => (orgOf(login) ? 'Organization' : 'User');

  function authenticate(token) {
    const user = byToken(token);
    if (!user) throw new HttpError(401, 'Bad credentials');
    return user;
  }

  function avatarOf(login) {
    return (orgOf(login) || users.find((u) => u.login === login) || {}).avatarUrl || '';
  }

  function toRepo(r) {
    const url = fileUrl(barePath(root, r.owner, r.name));
    return {
      id: r.id,
      name: r.name,
      fullName: `${r.owner}/${r.name}`,
      private: !!r.private,
      fork: !!r.fork,
      archived: !!r.archived,
      description: r.description ?? null,
      cloneUrl: url,
      sshUrl: url,
      htmlUrl: url,
      defaultBranch: r.defaultBranch || 'main',
      owner: { login: r.owner, avatarUrl: avatarOf(r.owner), type: ownerType(r.owner) },
      updatedAt: lastCommitDates.get(`${r.owner}/${r.name}`) || new Date().toISOString(),
      language: r.language ?? null,
    };
  }

  // What the user may see of one owner's repositories.
  function visible(user, r) {
    if (r.owner === user.login || (r.collaborators || []).includes(user.login)) return true;
    const org = orgOf(r.owner);
    if (org && isMember(user, org)) return true;
    return !r.private;
  }

  const deviceFlows = createDeviceFlows(description.deviceFlow || {}, () => {
    const login = (description.deviceFlow || {}).user;
    const user = login ? users.find((u) => u.login === login) : users.find((u) => u.token);
    if (!user) throw new HttpError(500, 'The offline code host has no account to sign in');
    return { accessToken: user.token, user: publicUser(user) };
  });

  return {
    kind: 'offline',
    demo: !!description.demo,
    repositoryRoot: root,
    startDeviceFlow: () => deviceFlows.start(),
    pollDeviceFlow: (deviceCode) => deviceFlows.poll(deviceCode),

    async userForToken(token) {
      const user = byToken(token);
      return user ? publicUser(user) : null;
    },

    async listOrgs(token) {
      const user = authenticate(token);
      return orgs
        .filter((o) => isMember(user, o))
        .map((o) => ({ id: o.id, login: o.login, name: o.name || o.login, avatarUrl: o.avatarUrl || '' }));
    },

    async listRepos(token, { owner, ownerType: type } = {}) {
      const user = authenticate(token);
      let list;
      if (!owner) {
        list = repos.filter(
          (r) =>
            r.owner === user.login ||
            (r.collaborators || []).includes(user.login) ||
            (orgOf(r.owner) && isMember(user, orgOf(r.owner))),
        );
      } else if (type === 'organization' || orgOf(owner)) {
        list = repos.filter((r) => r.owner.toLowerCase() === owner.toLowerCase() && visible(user, r));
      } else if (owner.toLowerCase() === user.login.toLowerCase()) {
        list = repos.filter((r) => r.owner === user.login || (r.collaborators || []).includes(user.login));
      } else {
        list = repos.filter((r) => r.owner.toLowerCase() === owner.toLowerCase() && visible(user, r));
      }
      return list.map(toRepo);
    },

    async listProjects(token, { owner } = {}) {
      const user = authenticate(token);
      const login = owner || user.login;
      const org = orgOf(login);
      if (org ? !isMember(user, org) : login.toLowerCase() !== user.login.toLowerCase()) return [];
      return (description.projects || [])
        .filter((p) => p.owner.toLowerCase() === login.toLowerCase())
        .map((p) => ({
          id: p.id,
          number: p.number ?? 0,
          title: p.title,
          description: p.description ?? null,
          closed: !!p.closed,
          createdAt: p.createdAt || '2026-01-05T09:00:00Z',
          updatedAt: p.updatedAt || p.createdAt || '2026-01-05T09:00:00Z',
        }));
    },

    async createRepo(token, { name, description: text, private: isPrivate, org }) {
      const user = authenticate(token);
      if (typeof name !== 'string' || !NAME.test(name) || name === '.' || name === '..')
        throw new HttpError(422, 'Invalid repository name');
      let owner = user.login;
      if (org !== undefined && org !== null && org !== '') {
        const o = orgOf(org);
        if (!o || !isMember(user, o)) throw new HttpError(403, 'Not a member of that organization');
        owner = o.login;
      }
      if (repos.some((r) => r.owner === owner && r.name.toLowerCase() === name.toLowerCase())) {
        throw new HttpError(422, 'Repository already exists on this account');
      }
      const record = {
        id: crypto.randomInt(1e8, 2e9),
        owner,
        name,
        description: typeof text === 'string' && text !== '' ? text : null,
        private: !!isPrivate,
        createdAt: new Date().toISOString(),
      };
      const bare = barePath(root, owner, name);
      fs.mkdirSync(path.dirname(bare), { recursive: true });
      const res = await git(['init', '--bare', '--quiet', '--initial-branch=main', bare], {});
      if (!res.ok) throw new HttpError(500, failureText(res));
      repos.push(record);
      created.push(record);
      fs.writeFileSync(createdFile, JSON.stringify(created, null, 2));
      lastCommitDates.set(`${owner}/${name}`, record.createdAt);
      return toRepo(record);
    },
  };
}
