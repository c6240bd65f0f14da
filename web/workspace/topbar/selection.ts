// Choosing a repository: a local folder, a cloned repository, or one that is cloned now.
import { getGitStatus, messageOf, touchLocalRepositoryRecord, type LocalRepositoryRecord } from '../../services';
import type { RepositoryEntry } from '../../app/stores/selectionTypes';
import { isLocalFolderEntry, LOCAL_PATH_PREFIX, repositoryFromEntry } from '../repositoryEntries';
import type { RunningLocalPlugin } from '../localPlugins';
import { notifyFailure } from '../notify';
import type { EnvironmentRecord } from '../stores/environments';
import type { GitHubRepository } from '../stores/repositoryTypes';
import { loadBranches } from './branches';
import { TAG, type TopBarContext } from './context';
import { addRecentLocalFolder, addRecentRepository } from './recent';

// The remote the service reads from the working copy, else the one given.
async function remoteOf(projectId: string, fallback: string | null | undefined): Promise<string | null | undefined> {
  try {
    const status = await getGitStatus(projectId);
    return status.remoteUrl || fallback;
  } catch (err) {
    console.warn(`${TAG} Failed to read git status:`, err);
    return fallback;
  }
}

function clearBranches(ctx: TopBarContext): void {
  ctx.global.availableBranches = [];
  ctx.global.currentBranch = null;
}

export async function selectLocalRepository(ctx: TopBarContext, folder: LocalRepositoryRecord): Promise<void> {
  try {
    await touchLocalRepositoryRecord(folder.id);
  } catch (err) {
    console.error(`${TAG} Failed to record the access:`, err);
  }
  const remoteUrl = folder.isGitRepo ? await remoteOf(folder.id, folder.remoteUrl) : folder.remoteUrl;
  const switched = await ctx.global.setRepository({
    path: LOCAL_PATH_PREFIX + folder.path,
    name: folder.name,
    isGitRepo: folder.isGitRepo,
    remoteUrl,
    environmentId: folder.id,
  });
  // The user kept the current repository for its unsaved edits.
  if (!switched) return;
  await addRecentLocalFolder(ctx, folder);
  if (folder.isGitRepo) await loadBranches(ctx, folder.id);
  else clearBranches(ctx);
}

export async function selectLocalPlugin(ctx: TopBarContext, plugin: RunningLocalPlugin): Promise<void> {
  const switched = await ctx.global.setRepository({
    path: LOCAL_PATH_PREFIX + plugin.id,
    name: plugin.name,
    isGitRepo: true,
    isLocalPlugin: true,
  });
  if (switched) clearBranches(ctx);
}

async function findRepository(ctx: TopBarContext, entry: RepositoryEntry): Promise<GitHubRepository> {
  const lookUp = () => ctx.repositories.repositories.find((r) => r.fullName === entry.path);
  let repo = lookUp();
  if (!repo && entry.ownerId) {
    await ctx.repositories.loadFromCache(entry.ownerId);
    repo = lookUp();
  }
  const avatar = ctx.accounts.allOwners.find((a) => a.id === entry.ownerId)?.avatarUrl;
  return repo ?? repositoryFromEntry(entry, avatar);
}

async function openEnvironment(ctx: TopBarContext, entry: RepositoryEntry, environment: EnvironmentRecord) {
  let running = environment.containerStatus === 'running';
  if (environment.containerStatus === 'stopped') {
    try {
      await ctx.environments.startEnvironment(environment.id);
      running = true;
    } catch (err) {
      console.error(`${TAG} Failed to start environment:`, err);
    }
  }
  const remoteUrl = running ? await remoteOf(environment.id, entry.remoteUrl) : entry.remoteUrl;
  const switched = await ctx.global.setRepository({
    path: entry.path,
    name: entry.name,
    isGitRepo: true,
    remoteUrl,
    environmentId: environment.id,
  });
  if (switched && running) await loadBranches(ctx, environment.id);
}

async function cloneAndOpen(ctx: TopBarContext, entry: RepositoryEntry, repo: GitHubRepository) {
  ctx.state.cloningName = repo.fullName;
  ctx.state.cloningVisible = true;
  const ownerToken = entry.ownerId ? ctx.accounts.getToken(entry.ownerId) : null;
  const currentOwnerId = ctx.global.currentOwner?.id;
  const token = ownerToken ?? (currentOwnerId ? ctx.accounts.getToken(currentOwnerId) : null);
  let environment: EnvironmentRecord;
  try {
    environment = await ctx.environments.createEnvironment(
      {
        name: repo.name,
        fullName: repo.fullName,
        cloneUrl: repo.cloneUrl,
        defaultBranch: repo.defaultBranch,
        owner: { login: repo.owner.login, avatarUrl: repo.owner.avatarUrl },
      },
      token ?? undefined,
    );
  } catch (err) {
    console.error(`${TAG} Failed to clone repository:`, err);
    notifyFailure(messageOf(err, 'Failed to create environment'));
    return;
  } finally {
    ctx.state.cloningVisible = false;
  }
  const switched = await ctx.global.setRepository({
    path: repo.fullName,
    name: repo.name,
    isGitRepo: true,
    remoteUrl: repo.cloneUrl,
    environmentId: environment.id,
  });
  if (switched) await loadBranches(ctx, environment.id);
}

export async function selectRepository(ctx: TopBarContext, entry: RepositoryEntry): Promise<void> {
  if (isLocalFolderEntry(entry)) {
    const folderPath = entry.path.slice(LOCAL_PATH_PREFIX.length);
    const folder = ctx.state.localFolders.find((f) => f.path === folderPath);
    if (!folder) {
      console.error(`${TAG} Local repository not found:`, folderPath);
      return;
    }
    await selectLocalRepository(ctx, folder);
    return;
  }
  const repo = await findRepository(ctx, entry);
  try {
    await addRecentRepository(ctx, entry);
  } catch (err) {
    console.error(`${TAG} Failed to update recent repositories:`, err);
    return;
  }
  const environment = ctx.environments.getEnvironmentByRepo(repo.fullName);
  if (environment) await openEnvironment(ctx, entry, environment);
  else await cloneAndOpen(ctx, entry, repo);
}
