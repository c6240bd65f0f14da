// Chat history in the service database: one row per conversation (with how far its file has
// been read) and one per message, in line order. Values are always bound, never spliced in.

const TABLES = `
  CREATE TABLE IF NOT EXISTS chat_conversations (
    project_id TEXT NOT NULL,
    id TEXT NOT NULL,
    summary TEXT NOT NULL DEFAULT '',
    message_count INTEGER NOT NULL DEFAULT 0,
    started_at TEXT,
    ended_at TEXT,
    read_offset INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (project_id, id)
  );
  CREATE TABLE IF NOT EXISTS chat_messages (
    project_id TEXT NOT NULL,
    conversation_id TEXT NOT NULL,
    id TEXT NOT NULL,
    seq INTEGER NOT NULL,
    type TEXT NOT NULL,
    content TEXT NOT NULL,
    timestamp TEXT,
    tool_calls TEXT,
    tool_results TEXT,
    PRIMARY KEY (project_id, conversation_id, id)
  );
  CREATE INDEX IF NOT EXISTS chat_messages_order ON chat_messages (project_id, conversation_id, seq);
`;

const CONVERSATION_COLUMNS = 'id, summary, started_at, ended_at, message_count';
const MESSAGE_COLUMNS = 'id, type, content, timestamp, tool_calls, tool_results';
// Only conversations with at least one message are listed: a file still empty, or holding
// nothing but a summary, is no conversation yet.
const VISIBLE = 'project_id = ? AND message_count > 0';
const NEWEST_FIRST = 'ORDER BY ended_at IS NULL, ended_at DESC, id';

// One store per database, shared by the HTTP routes and the socket.
const stores = new WeakMap();
export function chatStoreFor(db) {
  if (!stores.has(db)) stores.set(db, createChatStore(db));
  return stores.get(db);
}

function createChatStore(db) {
  db.exec(TABLES);
  // Case folding for search: SQLite's own lower() and LIKE fold ASCII letters only.
  db.function('chat_fold', { deterministic: true }, (s) => (s === null ? null : String(s).toLowerCase()));

  const q = {
    conversation: db.prepare('SELECT * FROM chat_conversations WHERE project_id = ? AND id = ?'),
    addConversation: db.prepare('INSERT INTO chat_conversations (project_id, id) VALUES (?, ?)'),
    setSummary: db.prepare('UPDATE chat_conversations SET summary = ? WHERE project_id = ? AND id = ?'),
    setOffset: db.prepare('UPDATE chat_conversations SET read_offset = ? WHERE project_id = ? AND id = ?'),
    refreshCounts: db.prepare(`
      UPDATE chat_conversations SET
        message_count = (SELECT COUNT(*) FROM chat_messages m WHERE m.project_id = @p AND m.conversation_id = @c),
        started_at = (SELECT timestamp FROM chat_messages m WHERE m.project_id = @p AND m.conversation_id = @c ORDER BY seq LIMIT 1),
        ended_at = (SELECT timestamp FROM chat_messages m WHERE m.project_id = @p AND m.conversation_id = @c ORDER BY seq DESC LIMIT 1)
      WHERE project_id = @p AND id = @c`),
    lastSeq: db.prepare('SELECT MAX(seq) AS seq FROM chat_messages WHERE project_id = ? AND conversation_id = ?'),
    addMessage: db.prepare(`INSERT OR IGNORE INTO chat_messages
      (project_id, conversation_id, id, seq, type, content, timestamp, tool_calls, tool_results)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`),
    list: db.prepare(`SELECT ${CONVERSATION_COLUMNS} FROM chat_conversations WHERE ${VISIBLE} ${NEWEST_FIRST}`),
    search: db.prepare(`SELECT ${CONVERSATION_COLUMNS} FROM chat_conversations c
      WHERE c.project_id = @p AND c.message_count > 0 AND (instr(chat_fold(c.summary), @c) > 0 OR EXISTS (
        SELECT 1 FROM chat_messages m
        WHERE m.project_id = c.project_id AND m.conversation_id = c.id AND instr(chat_fold(m.content), @c) > 0))
      ${NEWEST_FIRST}`),
    page: db.prepare(`SELECT ${MESSAGE_COLUMNS} FROM chat_messages
      WHERE project_id = ? AND conversation_id = ? ORDER BY seq DESC LIMIT ? OFFSET ?`),
  };

  const summaryOf = (row) => ({
    id: row.id,
    summary: row.summary,
    started_at: row.started_at,
    ended_at: row.ended_at,
    message_count: row.message_count,
  });

  return {
    conversationRow: (projectId, id) => q.conversation.get(projectId, id),

    // Applies what a read of one transcript found, as one transaction. Returns the messages
    // that were new (a message id already stored is kept once) and the conversation before
    // and after.
    apply(projectId, id, { summary, messages, offset }) {
      return db.transaction(() => {
        let before = q.conversation.get(projectId, id);
        if (!before) {
          q.addConversation.run(projectId, id);
          before = q.conversation.get(projectId, id);
        }
        if (summary !== undefined && summary !== before.summary) q.setSummary.run(summary, projectId, id);
        let seq = q.lastSeq.get(projectId, id).seq ?? -1;
        const added = [];
        for (const m of messages) {
          const info = q.addMessage.run(
            projectId,
            id,
            m.id,
            seq + 1,
            m.type,
            m.content,
            m.timestamp,
            m.tool_calls,
            m.tool_results,
          );
          if (info.changes) {
            seq += 1;
            added.push(m);
          }
        }
        q.setOffset.run(offset, projectId, id);
        if (added.length) q.refreshCounts.run({ p: projectId, c: id });
        return { before: summaryOf(before), after: summaryOf(q.conversation.get(projectId, id)), added };
      })();
    },

    list: (projectId) => q.list.all(projectId),
    search: (projectId, text) => q.search.all({ p: projectId, c: text.toLowerCase() }),

    // One page of a conversation: `offset` counts back from the newest message; the page
    // itself is oldest first. Undefined for a conversation that is not listed.
    page(projectId, id, limit, offset) {
      const row = q.conversation.get(projectId, id);
      if (!row || row.message_count === 0) return undefined;
      const messages = q.page.all(projectId, id, limit, offset).reverse();
      return { ...summaryOf(row), messages, hasMore: offset + messages.length < row.message_count };
    },
  };
}
