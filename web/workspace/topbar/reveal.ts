// Opening an environment's working copy in the desktop's file manager.
import { environmentFolder, FALLBACK_HOME_DIR } from '../codeHost';
import { TAG, type TopBarContext } from './context';

async function homeDirectory(): Promise<string> {
  try {
    const { homeDir } = await import('@zelvo/api/path');
    return await homeDir();
  } catch (err) {
    console.warn(`${TAG} Home folder unknown, using ${FALLBACK_HOME_DIR}:`, err);
    return FALLBACK_HOME_DIR;
  }
}

export async function revealRepository(ctx: TopBarContext, fullName: string): Promise<void> {
  const environment = ctx.environments.getEnvironmentByRepo(fullName);
  if (!environment) {
    console.warn(`${TAG} No environment to reveal for`, fullName);
    return;
  }
  try {
    const folder = environmentFolder(await homeDirectory(), environment.id);
    const { Command } = await import('@zelvo/api/shell/index');
    const output = await Command.create('open', [folder]).execute();
    if (output.code !== 0) console.error(`${TAG} Failed to reveal repository:`, output.stderr || `exit ${output.code}`);
  } catch (err) {
    console.error(`${TAG} Failed to reveal repository:`, err);
  }
}
