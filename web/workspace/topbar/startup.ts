// The top bar's start-up: stores, recent list, local folders, owners, cached lists, branches.
import { getGitStatus } from '../../services';
import { ALL_OWNERS } from '../../app/stores/global';
import { LOCAL_PATH_PREFIX } from '../repositoryEntries';
import { loadBranches } from './branches';
import { TAG, type TopBarContext } from './context';
import { loadCachedProjects } from './projects';
import { readRecentSettings } from './recent';
import { loadAllOwnersFromCache, loadLocalFolders, loadOwnerFromCache, syncOwnersToGlobalStore } from './repositoryLists';

async function loadCachedRepositories(ctx: TopBarContext, ownerId: string): Promise<void> {
  if (ownerId === ALL_OWNERS.id) await loadAllOwnersFromCache(ctx);
  else await loadOwnerFromCache(ctx, ownerId);
}

// The working copy behind the persisted repository: an environment, else an imported folder.
function persistedProject(ctx: TopBarContext, path: string) {
  const environment = ctx.environments.getEnvironmentByRepo(path);
  if (environment) return { id: environment.id, environment };
  if (!path.startsWith(LOCAL_PATH_PREFIX)) return null;
  const folder = ctx.state.localFolders.find((f) => LOCAL_PATH_PREFIX + f.path === path);
  return folder?.isGitRepo ? { id: folder.id, environment: undefined } : null;
}

// Sets the remote read from the working copy in place: the modules already hold this repository.
async function loadPersistedBranches(ctx: TopBarContext): Promise<void> {
  const path = ctx.global._persistedRepositoryPath ?? ctx.global.currentRepository?.path;
  if (!path) return;
  const project = persistedProject(ctx, path);
  if (!project) return;
  try {
    if (project.environment?.containerStatus === 'stopped') {
      try {
        await ctx.environments.startEnvironment(project.id);
      } catch (err) {
        console.error(`${TAG} Failed to start environment:`, err);
        return;
      }
    }
    const status = await getGitStatus(project.id);
    if (status.remoteUrl && ctx.global.currentRepository) await ctx.global.setRepositoryRemoteUrl(status.remoteUrl);
    await loadBranches(ctx, project.id);
  } catch (err) {
    console.error(`${TAG} Failed to load branches of the saved repository:`, err);
  }
}

export async function startTopBar(ctx: TopBarContext): Promise<void> {
  await ctx.global.init();
  await ctx.accounts.init();
  await ctx.environments.init();
  ctx.repositories.init();
  await ctx.auth.init();

  const [firstUser] = ctx.accounts.userAccounts;
  if (!ctx.auth.isAuthenticated && firstUser) {
    try {
      await ctx.auth.registerWithGitHub(firstUser.token);
    } catch (err) {
      console.error(`${TAG} Failed to register with Quorvel:`, err);
    }
  }

  await readRecentSettings(ctx);
  await loadLocalFolders(ctx);
  syncOwnersToGlobalStore(ctx);

  const ownerId = ctx.global._persistedOwnerId ?? ctx.global.currentOwner?.id;
  if (ownerId) {
    await Promise.all([loadCachedRepositories(ctx, ownerId), loadCachedProjects(ctx, ownerId)]);
  }
  await loadPersistedBranches(ctx);
}
