// What a typed plugin address is: its source kind, its entry id, and where its files are.

export const GITHUB_HOST = 'github.com';
export const GITLAB_HOST = 'gitlab.com';
const BITBUCKET_HOST = 'bitbucket.org';
export const GITHUB_RAW_BASE = 'https://raw.githubusercontent.com';
export const GITLAB_BASE = 'https://gitlab.com';

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]']);
const HAS_SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;

/** The owner and repository that follow a code host's name in an address, each segment ending at "/". */
export function hostSegments(address: string, host: string): { owner: string; repo: string } | null {
  const at = address.toLowerCase().indexOf(`${host}/`);
  if (at < 0) return null;
  const [owner, repo] = address.slice(at + host.length + 1).split('/');
  return owner && repo ? { owner, repo } : null;
}

/** True when the address names localhost, 127.0.0.1 or ::1; text without a scheme is read as http. */
export function isLoopbackAddress(address: string): boolean {
  const text = address.trim();
  try {
    return LOOPBACK_HOSTS.has(new URL(HAS_SCHEME.test(text) ? text : `http://${text}`).hostname.toLowerCase());
  } catch {
    return false;
  }
}

export type AddressKind = 'github' | 'gitlab' | 'container';

/** The source kind of a typed address. Only loopback hosts are development containers. */
export function addressKind(address: string): AddressKind {
  const text = address.toLowerCase();
  if (text.includes(GITHUB_HOST)) return 'github';
  if (text.includes(GITLAB_HOST)) return 'gitlab';
  if (isLoopbackAddress(address)) return 'container';
  return 'github';
}

const REPOSITORY_ADDRESS = new RegExp(
  `(?:${[GITHUB_HOST, GITLAB_HOST, BITBUCKET_HOST].map((h) => h.replace(/\./g, '\\.')).join('|')})[/:]([^/]+)/([^./]+)`,
  'i',
);

/** The entry id of an address of the given kind. */
export function addressEntryId(address: string, kind: AddressKind, now: () => number = Date.now): string {
  if (kind === 'container') {
    const segment = address.replace(/\/$/, '').split('/').pop() ?? '';
    return segment ? `local-${segment}`.toLowerCase() : `local-${now()}`;
  }
  const match = REPOSITORY_ADDRESS.exec(address);
  if (match) return `${match[1]}-${match[2]}`.toLowerCase();
  return `plugin-${address.replace(/[^a-zA-Z0-9]/g, '').slice(-20)}`;
}

/** The entry id of a local folder: "local-" and the folder's name. */
export function folderEntryId(folderName: string): string {
  return `local-${folderName}`.toLowerCase().replace(/[^a-z0-9-]/g, '-');
}
