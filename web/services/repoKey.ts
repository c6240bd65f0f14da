// The key under which per-repository state is kept: owner/name of the repository.
import { GITHUB_WEB_DOMAIN } from './config';

export interface RepoKeySource {
  remoteUrl?: string | null;
  path?: string | null;
  name?: string | null;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

const host = escapeRegExp(GITHUB_WEB_DOMAIN);
// Each anchored at the end; the lazy name never takes the ".git" suffix.
const REMOTE_PATTERNS = [
  new RegExp(`${host}/([^/]+)/([^/]+?)(?:\\.git)?$`),
  new RegExp(`${host}:([^/]+)/([^/]+?)(?:\\.git)?$`),
  /([^/]+)\/([^/]+?)(?:\.git)?$/,
];

export function getRepoKey(repository: RepoKeySource): string | null {
  const { remoteUrl, path, name } = repository;
  if (remoteUrl) {
    for (const pattern of REMOTE_PATTERNS) {
      const match = pattern.exec(remoteUrl);
      if (match) return `${match[1]}/${match[2]}`;
    }
  }
  if (path && name) {
    const segments = path.replace(/\/$/, '').split('/');
    const parent = segments.length >= 2 ? segments[segments.length - 2] : '';
    return `${parent || 'local'}/${name}`;
  }
  return null;
}
