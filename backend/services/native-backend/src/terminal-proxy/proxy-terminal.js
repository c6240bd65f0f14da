// The proxy's protocol: after the size handshake, a tmux client of the session the address
// names (made when missing), or without a session a plain shell that ends with the socket.
import { spawnShell } from '../terminals/pty.js';
import { attachProjectSession } from '../terminals/session-client.js';
import { clientCountFrame, outputFrame, parseClientFrame, parseHandshake } from './ttyd-frames.js';

// target: {environmentId, tmuxSessionId or null, root, cols, rows} from the checked address.
export function proxyTerminalProtocol(target) {
  return {
    async open(frame) {
      const size = parseHandshake(frame) || { cols: target.cols, rows: target.rows };
      const { environmentId, tmuxSessionId, root } = target;
      const proc = tmuxSessionId
        ? await attachProjectSession({ id: tmuxSessionId, projectId: environmentId, root, ...size })
        : spawnShell({ ...size, cwd: root });
      return { proc, tmuxSessionId };
    },
    openedFrames: () => [],
    countFrame: clientCountFrame,
    errorFrame: (message) => JSON.stringify({ type: 'error', message }),
    outputFrames: (chunk) => [outputFrame(chunk)],
    input(frame, terminal) {
      const msg = parseClientFrame(frame);
      if (msg.kind === 'input') terminal.write(msg.text);
      else if (msg.kind === 'resize') terminal.resize(msg.cols, msg.rows);
    },
    exitFrames: async () => [],
  };
}
