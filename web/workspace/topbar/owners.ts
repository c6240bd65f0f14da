// The owner menu's choices and the log-out of a linked account.
import { messageOf } from '../../services';
import { ALL_OWNERS, LOCAL_OWNER } from '../../app/stores/global';
import type { OwnerEntry } from '../../app/stores/selectionTypes';
import { notifyFailure } from '../notify';
import { TAG, type TopBarContext } from './context';
import { fetchAllAccountRepositories, syncOwnersToGlobalStore } from './repositoryLists';

// The projects follow through the bar's watch on the owner.
// The owner stays when the user keeps the repository for its unsaved edits.
export async function chooseAllOwners(ctx: TopBarContext): Promise<void> {
  if (!(await ctx.global.setOwner({ ...ALL_OWNERS }))) return;
  await fetchAllAccountRepositories(ctx);
}

export function chooseLocalOwner(ctx: TopBarContext): void {
  void ctx.global.setOwner({ ...LOCAL_OWNER });
}

// The repositories are loaded when the repository menu opens.
export function chooseOwner(ctx: TopBarContext, owner: OwnerEntry): void {
  void ctx.global.setOwner(owner);
}

export async function logOut(ctx: TopBarContext, accountId: string): Promise<void> {
  try {
    await ctx.accounts.removeAccount(accountId);
    syncOwnersToGlobalStore(ctx);
    if (ctx.global.currentOwner?.id !== accountId) return;
    const [first] = ctx.global.availableOwners;
    await ctx.global.setOwner(first ?? null);
  } catch (err) {
    console.error(`${TAG} Failed to log out:`, err);
    notifyFailure(messageOf(err, 'Failed to log out'));
  }
}
