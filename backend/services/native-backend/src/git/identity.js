// Commits and merges need an author. When neither the repository nor the user's git configuration
// names one, the service commits as a fixed local identity rather than failing.
import { git } from './run-git.js';

const FALLBACK = { name: 'Quorvel User', email: 'quorvel@localhost' };

export async function identityEnv(cwd, opts) {
  const name = await git(['config', '--get', 'user.name'], { ...opts, cwd });
  const email = await git(['config', '--get', 'user.email'], { ...opts, cwd });
  const env = {};
  if (!name.ok || !name.stdout.trim()) {
    env.GIT_AUTHOR_NAME = FALLBACK.name;
    env.GIT_COMMITTER_NAME = FALLBACK.name;
  }
  if (!email.ok || !email.stdout.trim()) {
    env.GIT_AUTHOR_EMAIL = FALLBACK.email;
    env.GIT_COMMITTER_EMAIL = FALLBACK.email;
  }
  return env;
}

// The name shown as the author of review comments.
export async function displayName(cwd, opts) {
  const name = await git(['config', '--get', 'user.name'], { ...opts, cwd });
  return name.ok && name.stdout.trim() ? name.stdout.trim() : 'You';
}
