// Terminals of the service: the /ws/terminal socket over our tmux server, the session list,
// session names and deletion, and the terminal proxy of cloud mode, which runs in a process of its own.
import { HttpError, assertValidId } from '../shared/paths.js';
import { isTmuxSessionId, killSession, listSessions, sessionProject, setSessionName } from '../terminals/tmux.js';
import { isSessionName } from '../terminals/session-name.js';
import { createAttachments } from '../terminals/attachments.js';
import { linkTerminal } from '../terminals/terminal-link.js';
import { localTerminalProtocol } from '../terminals/local-terminal.js';
import { startTerminalProxy } from '../terminal-proxy/launch.js';

export function register(app, { config, tokens }) {
  const attachments = createAttachments();
  const live = new Set(); // terminal processes of open sockets
  const protocol = localTerminalProtocol(config);

  app.get('/ws/terminal', { websocket: true }, (socket) => linkTerminal(socket, { protocol, attachments, live }));

  app.get('/terminal/all-sessions', async () => listSessions());

  // The session of the address, which must belong to the address's project.
  async function addressedSession({ projectId, tmuxSessionId }) {
    assertValidId(projectId, 'project id');
    if (!isTmuxSessionId(tmuxSessionId)) throw new HttpError(400, 'Invalid terminal session id');
    if ((await sessionProject(tmuxSessionId)) !== projectId) {
      throw new HttpError(404, `Terminal session not found: ${tmuxSessionId}`);
    }
    return tmuxSessionId;
  }

  app.put('/terminal/:projectId/sessions/:tmuxSessionId/name', async (req) => {
    const name = req.body?.name;
    if (!isSessionName(name)) throw new HttpError(400, 'Invalid terminal name');
    await setSessionName(await addressedSession(req.params), name);
    return { success: true };
  });

  app.delete('/terminal/:projectId/sessions/:tmuxSessionId', async (req) => {
    await killSession(await addressedSession(req.params));
    return { success: true };
  });

  let proxy = null;
  app.addHook('onListen', async () => {
    proxy = startTerminalProxy({ tokens });
  });
  // Our tmux clients end with the service; the sessions they showed stay.
  app.addHook('onClose', async () => {
    for (const proc of live) proc.kill();
    live.clear();
    await proxy?.stop();
  });
}
