// The status badges: one batch request for every cloned repository and local folder.
import { getGitBatchStatus } from '../../services';
import type { RepoGitStatus, TopBarContext } from './context';
import { TAG } from './context';

export function statusProjectIds(ctx: TopBarContext): string[] {
  const ids = new Set<string>();
  for (const entry of ctx.global.availableRepositories) {
    const environment = ctx.environments.getEnvironmentByRepo(entry.path);
    if (environment) ids.add(environment.id);
  }
  for (const folder of ctx.state.localFolders) ids.add(folder.id);
  return [...ids];
}

export async function fetchBatchGitStatus(ctx: TopBarContext): Promise<void> {
  const projectIds = statusProjectIds(ctx);
  if (projectIds.length === 0) return;
  ctx.state.loadingStatuses = true;
  try {
    const answer = await getGitBatchStatus(projectIds);
    if (answer && answer.statuses && typeof answer.statuses === 'object') {
      const kept: Record<string, RepoGitStatus> = {};
      for (const [id, status] of Object.entries(answer.statuses)) if (status?.isGitRepo === true) kept[id] = status;
      ctx.state.gitStatuses = kept;
    }
  } catch (err) {
    console.error(`${TAG} Failed to fetch git status:`, err);
  } finally {
    ctx.state.loadingStatuses = false;
  }
}
