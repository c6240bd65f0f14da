// Live chat history: one chokidar watch per subscribed project, shared by its sockets and
// closed with its last subscriber. Every read of a transcript, by a watch or by a sync, is
// announced to the project's subscribers:
//   {type: "messages_added", conversationId, conversation: {message_count, summary, ended_at}, messages}
//   {type: "conversation_added", conversations}   (the whole list, when one became listed)
import fs from 'node:fs';
import path from 'node:path';
import { watch } from 'chokidar';
import { conversationIdOf, ingestFile, ingestProject, projectFolder } from './ingest.js';

const TRAILING_READ_MS = 100;

export function createChatHub({ dir, store }) {
  const watches = new Map(); // projectId -> { watcher, ready, subscribers: Set }

  function broadcast(projectId, msg) {
    const w = watches.get(projectId);
    if (w) for (const s of w.subscribers) s.send(msg);
  }

  function announce(projectId, changes) {
    let listed = false;
    for (const c of changes) {
      if (c.after.message_count === 0) continue;
      if (c.before.message_count === 0) {
        listed = true;
      } else if (c.added.length || c.after.summary !== c.before.summary) {
        const { message_count, summary, ended_at } = c.after;
        broadcast(projectId, {
          type: 'messages_added',
          conversationId: c.conversationId,
          conversation: { message_count, summary, ended_at },
          messages: c.added,
        });
      }
    }
    if (listed) broadcast(projectId, { type: 'conversation_added', conversations: store.list(projectId) });
  }

  // Reads every transcript of the project and tells its subscribers what is new.
  function sync(projectId) {
    const result = ingestProject(store, dir, projectId);
    announce(projectId, result.changes);
    return result;
  }

  function readFile(projectId, id) {
    try {
      const { change } = ingestFile(store, dir, projectId, id);
      if (change) announce(projectId, [change]);
    } catch (err) {
      console.error(`Chat history: reading ${projectId}/${id} failed: ${err.message}`);
      broadcast(projectId, { type: 'error', message: 'Failed to read conversation' });
    }
  }

  // The watcher drops a change that follows another of the same file within 50 ms, so every
  // event is followed by one more read after that window: lines written in a burst are not
  // left unread until the next write.
  function onFile(w, projectId, folder, abs) {
    const id = path.dirname(abs) === folder ? conversationIdOf(path.basename(abs)) : null;
    if (!id) return;
    readFile(projectId, id);
    clearTimeout(w.trailing.get(id));
    w.trailing.set(
      id,
      setTimeout(() => {
        w.trailing.delete(id);
        if (watches.get(projectId) === w) readFile(projectId, id);
      }, TRAILING_READ_MS),
    );
  }

  function startWatch(projectId) {
    const folder = projectFolder(dir, projectId);
    // Watching needs the folder; an empty one still means no conversations.
    fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
    const watcher = watch(folder, { ignoreInitial: true, depth: 0, followSymlinks: false });
    const w = { watcher, subscribers: new Set(), trailing: new Map() };
    watcher.on('add', (abs) => onFile(w, projectId, folder, abs));
    watcher.on('change', (abs) => onFile(w, projectId, folder, abs));
    watcher.on('error', (err) => broadcast(projectId, { type: 'error', message: `Watch failed: ${err.message}` }));
    // Lines written before the watch was ready are picked up once it is.
    w.ready = new Promise((resolve) => watcher.once('ready', resolve)).then(() => {
      if (watches.get(projectId) !== w) return;
      try {
        sync(projectId);
      } catch (err) {
        console.error(`Chat history: reading ${projectId} failed: ${err.message}`);
      }
    });
    watches.set(projectId, w);
    return w;
  }

  async function closeWatch(w) {
    for (const timer of w.trailing.values()) clearTimeout(timer);
    w.trailing.clear();
    await w.watcher.close();
  }

  async function leave(subscriber, projectId) {
    const w = watches.get(projectId);
    if (!w) return;
    w.subscribers.delete(subscriber);
    if (w.subscribers.size === 0) {
      watches.delete(projectId);
      await closeWatch(w);
    }
  }

  return {
    sync,
    // Resolves once the project's watch is ready.
    async join(subscriber, projectId) {
      const w = watches.get(projectId) || startWatch(projectId);
      w.subscribers.add(subscriber);
      await w.ready;
    },
    leave,
    watchedProjects: () => [...watches.keys()],
    async closeAll() {
      const all = [...watches.values()];
      watches.clear();
      await Promise.all(all.map(closeWatch));
    },
  };
}
