// Icons, colours and captions of plugin sources and statuses on the Plugins settings page.
import type { AddressKind } from '../addresses';

export const ADDRESS_KIND_LOOK: Readonly<Record<AddressKind, { icon: string; caption: string }>> = {
  github: { icon: 'mdi-github', caption: 'GitHub repository' },
  gitlab: { icon: 'mdi-gitlab', caption: 'GitLab repository' },
  container: { icon: 'mdi-docker', caption: 'Local container (development)' },
};

const SOURCE_TYPE_LOOK: Readonly<Record<string, { icon: string; color: string }>> = {
  github: { icon: 'mdi-github', color: 'grey-8' },
  gitlab: { icon: 'mdi-gitlab', color: 'orange' },
  container: { icon: 'mdi-docker', color: 'blue' },
  workspace: { icon: 'folder', color: 'teal' },
};

export const sourceTypeLook = (sourceType: string) => SOURCE_TYPE_LOOK[sourceType] ?? { icon: 'link', color: 'grey' };

const STATUS_COLOR: Readonly<Record<string, string>> = { loaded: 'positive', loading: 'info', error: 'negative' };
const LOCAL_STATUS_COLOR: Readonly<Record<string, string>> = {
  running: 'positive',
  creating: 'info',
  stopped: 'grey',
  error: 'negative',
};

export const statusColor = (status: string) => STATUS_COLOR[status] ?? 'grey';
export const localStatusColor = (status: string) => LOCAL_STATUS_COLOR[status] ?? 'grey';

/** What a validation shows under its row, and the bundle it read (its SHA-256), when it could. */
export interface ValidationResult {
  valid: boolean;
  error?: string;
  manifest?: { name?: unknown; version?: unknown; description?: unknown };
  bundleHash?: string;
}
