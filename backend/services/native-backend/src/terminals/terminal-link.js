// The life of one terminal socket, for both protocols: its first frame opens a terminal
// process; then the process's output goes to the socket and the socket's frames drive the
// process, until either side ends. A socket that goes away ends its process only: a tmux
// session lives on.
import { forwardOutput, resizeTmuxClient } from './pty.js';

const NORMAL_CLOSE = 1000;

const toBuffer = (data) => (Buffer.isBuffer(data) ? data : Array.isArray(data) ? Buffer.concat(data) : Buffer.from(data));

// protocol: open(firstFrame) → {proc, tmuxSessionId}, openedFrames(link), countFrame(n),
// errorFrame(text), outputFrames(chunk), input(frame, terminal, send), exitFrames(link, code), where
// `terminal` takes write(text) and resize(cols, rows).
export function linkTerminal(socket, { protocol, attachments, live }) {
  let phase = 'waiting'; // waiting → opening → attached → ended
  let link = null;
  // What the socket sends while its terminal is being opened goes to it once it is there.
  const early = [];
  const send = (frame) => {
    if (socket.readyState === socket.OPEN) socket.send(frame);
  };
  const member = { tellCount: (count) => send(protocol.countFrame(count)) };

  function refuse(message) {
    phase = 'ended';
    send(protocol.errorFrame(message));
    socket.close(NORMAL_CLOSE);
  }

  // Typing into or sizing a tmux client makes it the one the window follows. A client that was not
  // sized at a size it already has is told all the same, or tmux would go on following another.
  const terminal = {
    write(text) {
      link.proc.write(text);
      if (link.tmuxSessionId) attachments.makeLatest(link.tmuxSessionId, member);
    },
    resize(cols, rows) {
      if (link.tmuxSessionId && attachments.makeLatest(link.tmuxSessionId, member)) resizeTmuxClient(link.proc, cols, rows);
      else link.proc.resize(cols, rows);
    },
  };

  function announce(members) {
    for (const m of members) m.tellCount(members.length);
  }

  function detach() {
    live.delete(link.proc);
    if (link.tmuxSessionId) announce(attachments.remove(link.tmuxSessionId, member));
  }

  async function open(frame) {
    link = await protocol.open(frame);
    if (socket.readyState !== socket.OPEN) {
      phase = 'ended';
      return void link.proc.kill();
    }
    phase = 'attached';
    live.add(link.proc);
    for (const f of protocol.openedFrames(link)) send(f);
    if (link.tmuxSessionId) announce(attachments.add(link.tmuxSessionId, member));
    else member.tellCount(1);
    forwardOutput(link.proc, socket, protocol.outputFrames);
    for (const frame of early.splice(0)) protocol.input(frame, terminal, send);
    link.proc.onExit(async ({ exitCode }) => {
      if (phase !== 'attached') return;
      phase = 'ended';
      detach();
      for (const f of await protocol.exitFrames(link, exitCode)) send(f);
      socket.close(NORMAL_CLOSE);
    });
  }

  socket.on('message', (data) => {
    const frame = toBuffer(data);
    if (phase === 'waiting') {
      phase = 'opening';
      return void open(frame).catch((err) => refuse(err.message));
    }
    if (phase === 'opening') early.push(frame);
    else if (phase === 'attached') protocol.input(frame, terminal, send);
  });

  socket.on('close', () => {
    const wasAttached = phase === 'attached';
    phase = 'ended';
    if (!wasAttached) return;
    detach();
    link.proc.kill();
  });
}
