// The recent-repositories list, offered while All Owners is selected.
import { addRecentRepo, getRecentReposEnabled, getRecentReposList, type LocalRepositoryRecord } from '../../services';
import type { RepositoryEntry } from '../../app/stores/selectionTypes';
import { LOCAL_PATH_PREFIX, RECENT_LOCAL_OWNER_ID } from '../repositoryEntries';
import { TAG, type TopBarContext } from './context';

export async function readRecentSettings(ctx: TopBarContext): Promise<void> {
  try {
    const [enabled, list] = await Promise.all([getRecentReposEnabled(), getRecentReposList()]);
    ctx.state.recentEnabled = enabled !== false;
    ctx.state.recentRepos = Array.isArray(list) ? list : [];
  } catch (err) {
    console.error(`${TAG} Failed to read recent repositories:`, err);
  }
}

// The list grows only while All Owners is selected and the list is switched on.
export const recordsRecent = (ctx: TopBarContext) => ctx.global.isAllOwners && ctx.state.recentEnabled;

// A code-host repository chosen under one of the linked accounts; a failure is passed on.
export async function addRecentRepository(ctx: TopBarContext, entry: RepositoryEntry): Promise<boolean> {
  const account = ctx.accounts.allOwners.find((a) => a.id === entry.ownerId);
  if (!recordsRecent(ctx) || !account) return false;
  await addRecentRepo({
    path: entry.path,
    name: entry.name,
    ownerId: account.id,
    ownerName: account.name || account.login,
    ownerAvatarUrl: account.avatarUrl,
  });
  await readRecentSettings(ctx);
  return true;
}

// A local folder; a failure is logged and the selection goes on.
export async function addRecentLocalFolder(ctx: TopBarContext, folder: LocalRepositoryRecord): Promise<void> {
  if (!recordsRecent(ctx)) return;
  try {
    await addRecentRepo({
      path: LOCAL_PATH_PREFIX + folder.path,
      name: folder.name,
      ownerId: RECENT_LOCAL_OWNER_ID,
      ownerName: 'Local',
    });
    await readRecentSettings(ctx);
  } catch (err) {
    console.error(`${TAG} Failed to update recent repositories:`, err);
  }
}
