// Code-host tokens for remote commands. None is written anywhere by git: they reach it through
// GIT_ASKPASS only. The token used, in order:
//   1. the X-GitHub-Token header of the request;
//   2. the token the project was cloned with (held in memory for the life of the service);
//   3. the linked account (git_credentials) whose login owns the remote's repository.
const byProject = new Map();

export function rememberToken(projectId, token) {
  if (typeof token === 'string' && token !== '') byProject.set(projectId, token);
}

// The owner's login of an https remote address (https://host/<owner>/<name>[.git]).
export function remoteOwner(url) {
  try {
    const u = new URL(url);
    if (u.protocol !== 'https:' && u.protocol !== 'http:') return null;
    const [owner, name] = u.pathname.split('/').filter(Boolean);
    return owner && name ? decodeURIComponent(owner) : null;
  } catch {
    return null;
  }
}

function linkedAccountToken(db, owner) {
  try {
    const row = db
      .prepare(
        `SELECT access_token FROM git_credentials
         WHERE provider = 'github' AND lower(provider_username) = lower(?) AND access_token IS NOT NULL AND access_token != ''
         ORDER BY updated_at DESC LIMIT 1`,
      )
      .get(owner);
    return row ? row.access_token : undefined;
  } catch {
    return undefined;
  }
}

export function tokenFor(projectId, req, { db, remoteUrl } = {}) {
  const header = req.headers['x-github-token'];
  if (typeof header === 'string' && header !== '') return header;
  if (byProject.has(projectId)) return byProject.get(projectId);
  const owner = remoteUrl ? remoteOwner(remoteUrl) : null;
  return owner && db ? linkedAccountToken(db, owner) : undefined;
}
