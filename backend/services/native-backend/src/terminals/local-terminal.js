// The /ws/terminal protocol: a start message opens a tmux client of the session it names (made
// when missing); then raw keystrokes, exact resize and ping messages, and raw output.
import crypto from 'node:crypto';
import { existingProjectRoot } from '../shared/paths.js';
import { newTmuxSessionId, sessionExists } from './tmux.js';
import { attachProjectSession } from './session-client.js';
import { classifyInput, outputFrames, parseStart } from './local-protocol.js';

const json = (msg) => JSON.stringify(msg);

export function localTerminalProtocol(config) {
  return {
    async open(frame) {
      const { start, error } = parseStart(frame.toString('utf8'));
      if (error) throw new Error(error);
      const root = existingProjectRoot(config, start.projectId);
      const tmuxSessionId = start.tmuxSessionId ?? newTmuxSessionId();
      const proc = await attachProjectSession({
        id: tmuxSessionId,
        projectId: start.projectId,
        root,
        cols: start.cols,
        rows: start.rows,
        name: start.name,
      });
      return { proc, tmuxSessionId };
    },
    openedFrames: ({ tmuxSessionId }) => [
      json({ type: 'started', sessionId: crypto.randomUUID(), tmuxSessionId, persistent: true }),
    ],
    countFrame: (count) => json({ type: 'clientCount', count }),
    errorFrame: (message) => json({ type: 'error', message }),
    outputFrames,
    input(frame, terminal, send) {
      const text = frame.toString('utf8');
      const input = classifyInput(text);
      if (input.kind === 'ping') send(json({ type: 'pong' }));
      else if (input.kind === 'resize') terminal.resize(input.cols, input.rows);
      else terminal.write(text);
    },
    async exitFrames({ tmuxSessionId }, code) {
      return [json({ type: 'exit', code, sessionPreserved: await sessionExists(tmuxSessionId) })];
    },
  };
}
