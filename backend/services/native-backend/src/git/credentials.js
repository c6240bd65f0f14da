// Code-host tokens for remote commands, held in memory only.
// A clone remembers the token it was given for its project, so that later pull, push and
// fetch of that environment authenticate the same way; an X-GitHub-Token header wins over it.
const byProject = new Map();

export function rememberToken(projectId, token) {
  if (typeof token === 'string' && token !== '') byProject.set(projectId, token);
}

export function forgetToken(projectId) {
  byProject.delete(projectId);
}

export function tokenFor(projectId, req) {
  const header = req.headers['x-github-token'];
  if (typeof header === 'string' && header !== '') return header;
  return byProject.get(projectId);
}
