// The code host's projects of the current owner, listed and cached.
import {
  listGitHubProjects,
  listProjectRecords,
  saveProjectRecords,
  type Account,
  type CachedProject,
  type GitHubProject,
} from '../../services';
import { ALL_OWNERS } from '../../app/stores/global';
import type { OwnerEntry, ProjectEntry } from '../../app/stores/selectionTypes';
import { byName, ownerKindOf } from '../repositoryEntries';
import { TAG, type TopBarContext } from './context';
import { selectedOwnerId } from './repositoryLists';

// An answer for an owner that is no longer selected is dropped: it would show under the wrong owner.
function showProjects(ctx: TopBarContext, ownerId: string, entries: ProjectEntry[]): void {
  if (selectedOwnerId(ctx) === ownerId) ctx.global.availableProjects = entries;
}

const projectEntry = (id: string, title: string, ownerId: string): ProjectEntry => ({
  id,
  name: title,
  status: 'running',
  ownerId,
});

function cacheRow(project: GitHubProject, account: Account, now: Date): Omit<CachedProject, 'syncedAt'> {
  const time = (value: unknown) => (typeof value === 'string' && value ? new Date(value) : now);
  return {
    id: project.id,
    nodeId: project.id,
    number: project.number ?? 0,
    title: project.title,
    description: project.description ?? undefined,
    orgLogin: account.login,
    ownerType: account.type === 'organization' ? 'Organization' : 'User',
    public: true,
    state: project.closed ? 'CLOSED' : 'OPEN',
    isTemplate: false,
    createdAt: time(project.createdAt),
    updatedAt: time(project.updatedAt),
  };
}

async function saveRows(rows: Omit<CachedProject, 'syncedAt'>[]): Promise<void> {
  try {
    await saveProjectRecords(rows);
  } catch (err) {
    console.error(`${TAG} Failed to cache projects:`, err);
  }
}

// One account's projects: the open ones as entries, all of them as cache rows.
async function fetchAccountProjects(account: Account, token: string) {
  const projects = await listGitHubProjects(token, account.login, account.type);
  const now = new Date();
  return {
    entries: projects.filter((p) => !p.closed).map((p) => projectEntry(p.id, p.title, account.id)),
    rows: projects.map((p) => cacheRow(p, account, now)),
  };
}

async function fetchAllProjects(ctx: TopBarContext, ownerId: string): Promise<void> {
  const entries: ProjectEntry[] = [];
  const rows: Omit<CachedProject, 'syncedAt'>[] = [];
  for (const account of ctx.accounts.allOwners) {
    const token = ctx.accounts.getToken(account.id);
    if (!token) continue;
    try {
      const fetched = await fetchAccountProjects(account, token);
      entries.push(...fetched.entries);
      rows.push(...fetched.rows);
    } catch (err) {
      console.error(`${TAG} Failed to fetch projects for`, account.login, err);
    }
  }
  await saveRows(rows);
  showProjects(ctx, ownerId, entries.sort(byName));
}

// Whenever the owner changes.
export async function loadProjectsForOwner(ctx: TopBarContext, owner: OwnerEntry | null): Promise<void> {
  const kind = ownerKindOf(owner);
  if (kind === 'none') {
    ctx.global.availableProjects = [];
    return;
  }
  if (kind !== 'account') {
    await fetchAllProjects(ctx, owner!.id);
    return;
  }
  const account = ctx.accounts.allOwners.find((a) => a.id === owner!.id);
  const token = ctx.accounts.getToken(owner!.id);
  if (!account || !token) {
    console.warn(`${TAG} No token for owner:`, owner!.login);
    ctx.global.availableProjects = [];
    return;
  }
  try {
    const fetched = await fetchAccountProjects(account, token);
    await saveRows(fetched.rows);
    showProjects(ctx, owner!.id, fetched.entries);
  } catch (err) {
    console.error(`${TAG} Failed to fetch projects:`, err);
    showProjects(ctx, owner!.id, []);
  }
}

// Start-up: the cached open projects of the persisted (or current) owner.
export async function loadCachedProjects(ctx: TopBarContext, ownerId: string): Promise<void> {
  const accountsOf = (): Account[] => {
    if (ownerId === ALL_OWNERS.id) return ctx.accounts.allOwners;
    return ctx.accounts.allOwners.filter((a) => a.id === ownerId);
  };
  try {
    const entries: ProjectEntry[] = [];
    for (const account of accountsOf()) {
      const rows = await listProjectRecords(account.login);
      entries.push(...rows.map((row) => projectEntry(row.id, row.title, account.id)));
    }
    showProjects(ctx, ownerId, entries.sort(byName));
  } catch (err) {
    console.error(`${TAG} Failed to load cached projects:`, err);
  }
}
