// A new tmux client for session `id` of a project, the session being created when missing (under
// `name`, when given).
import { createSession, sessionProject } from './tmux.js';
import { spawnTmuxClient } from './pty.js';

export class TerminalRefusal extends Error {}

export async function attachProjectSession({ id, projectId, root, cols, rows, name }) {
  let owner = await sessionProject(id);
  if (owner === null) {
    await createSession(id, { projectId, cwd: root, cols, rows, name });
    owner = await sessionProject(id);
  }
  // A session is reached only through the project it was made for.
  if (owner !== projectId) throw new TerminalRefusal(`Terminal session belongs to another project: ${id}`);
  return spawnTmuxClient(id, { cols, rows, cwd: root });
}
