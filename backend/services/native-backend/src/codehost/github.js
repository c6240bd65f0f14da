// GitHub's own API (used when a device-flow client id is configured), answering in the same
// shapes as the offline code host.
import { HttpError } from '../shared/paths.js';

const SCOPES = 'repo read:org read:project';

// The web host of the device flow: github.com for the public API, the same host for an enterprise one.
function webBase(apiBase) {
  const u = new URL(apiBase);
  if (u.hostname === 'api.github.com') return 'https://github.com';
  return `${u.protocol}//${u.host}`;
}

function mapRepo(r) {
  return {
    id: r.id,
    name: r.name,
    fullName: r.full_name,
    private: r.private,
    fork: r.fork,
    archived: r.archived,
    description: r.description,
    cloneUrl: r.clone_url,
    sshUrl: r.ssh_url,
    htmlUrl: r.html_url,
    defaultBranch: r.default_branch,
    owner: { login: r.owner?.login, avatarUrl: r.owner?.avatar_url, type: r.owner?.type },
    updatedAt: r.updated_at,
    language: r.language,
  };
}

const mapUser = (u) => ({
  id: u.id,
  login: u.login,
  name: u.name || u.login,
  avatarUrl: u.avatar_url,
  email: u.email || undefined,
});

export function createGitHubCodeHost({ clientId, apiBase }) {
  const api = apiBase.replace(/\/+$/, '');
  const web = webBase(api);

  async function call(token, method, p, body) {
    const res = await fetch(`${api}${p}`, {
      method,
      headers: {
        Accept: 'application/vnd.github+json',
        Authorization: `Bearer ${token}`,
        ...(body ? { 'Content-Type': 'application/json' } : {}),
      },
      body: body ? JSON.stringify(body) : undefined,
    });
    const data = await res.json().catch(() => ({}));
    if (!res.ok) throw new HttpError(res.status, data.message || `GitHub answered ${res.status}`);
    return data;
  }

  async function form(p, fields) {
    const res = await fetch(`${web}${p}`, {
      method: 'POST',
      headers: { Accept: 'application/json', 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams(fields).toString(),
    });
    const data = await res.json().catch(() => ({}));
    if (!res.ok) throw new HttpError(502, data.error_description || `GitHub answered ${res.status}`);
    return data;
  }

  return {
    kind: 'github',
    demo: false,

    async startDeviceFlow() {
      const d = await form('/login/device/code', { client_id: clientId, scope: SCOPES });
      return {
        userCode: d.user_code,
        verificationUri: d.verification_uri,
        deviceCode: d.device_code,
        expiresIn: d.expires_in,
        interval: d.interval,
      };
    },

    async pollDeviceFlow(deviceCode) {
      if (typeof deviceCode !== 'string' || deviceCode === '') throw new HttpError(400, 'deviceCode is required');
      const d = await form('/login/oauth/access_token', {
        client_id: clientId,
        device_code: deviceCode,
        grant_type: 'urn:ietf:params:oauth:grant-type:device_code',
      });
      if (d.access_token) {
        return { success: true, accessToken: d.access_token, user: mapUser(await call(d.access_token, 'GET', '/user')) };
      }
      if (d.error === 'authorization_pending') return { success: false, pending: true };
      if (d.error === 'slow_down') return { success: false, slowDown: true, interval: d.interval };
      if (d.error === 'expired_token') throw new HttpError(400, 'Device code expired');
      throw new HttpError(400, d.error_description || d.error || 'Device flow failed');
    },

    async userForToken(token) {
      try {
        return mapUser(await call(token, 'GET', '/user'));
      } catch {
        return null;
      }
    },

    async listOrgs(token) {
      return (await call(token, 'GET', '/user/orgs?per_page=100')).map((o) => ({
        id: o.id,
        login: o.login,
        name: o.login,
        avatarUrl: o.avatar_url,
      }));
    },

    async listRepos(token, { owner, ownerType } = {}) {
      let p = '/user/repos?per_page=100&sort=updated';
      if (owner && ownerType === 'organization') p = `/orgs/${encodeURIComponent(owner)}/repos?per_page=100&sort=updated`;
      else if (owner) {
        const me = await call(token, 'GET', '/user');
        if (me.login.toLowerCase() !== owner.toLowerCase())
          p = `/users/${encodeURIComponent(owner)}/repos?per_page=100&sort=updated`;
      }
      return (await call(token, 'GET', p)).map(mapRepo);
    },

    async listProjects(token, { owner, ownerType } = {}) {
      const field = ownerType === 'organization' ? 'organization' : 'user';
      const query = `query($login: String!) { ${field}(login: $login) { projectsV2(first: 50) { nodes { id number title shortDescription closed createdAt updatedAt url } } } }`;
      const data = await call(token, 'POST', '/graphql', { query, variables: { login: owner } });
      const nodes = data?.data?.[field]?.projectsV2?.nodes || [];
      return nodes.map((n) => ({ ...n, description: n.shortDescription }));
    },

    async createRepo(token, { name, description, private: isPrivate, org }) {
      const p = org ? `/orgs/${encodeURIComponent(org)}/repos` : '/user/repos';
      return mapRepo(await call(token, 'POST', p, { name, description, private: !!isPrivate }));
    },
  };
}
